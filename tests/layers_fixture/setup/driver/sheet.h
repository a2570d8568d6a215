// A header of the driver layer.
#pragma once
