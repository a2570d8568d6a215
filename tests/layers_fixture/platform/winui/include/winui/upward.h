// The dialog manager reaching up into the utility library.
#include "kqutl16/text.h"
