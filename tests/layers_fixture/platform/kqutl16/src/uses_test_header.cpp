// Product code using a test header.
#include "clock_test_support.h"
