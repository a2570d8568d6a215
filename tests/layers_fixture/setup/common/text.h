// A header of the common layer.
#pragma once
