// A header of the setup library's interface.
#pragma once
