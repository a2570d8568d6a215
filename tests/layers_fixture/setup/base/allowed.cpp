// Includes only what lies below it.
#include "common/text.h"
#include "kqutl16/text.h"
