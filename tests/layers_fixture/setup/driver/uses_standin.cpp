// Product code using a stand-in's header.
#include "standins/helper.h"
