// Reaches up into the driver layer.
#include "driver/sheet.h"
