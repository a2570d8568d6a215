// The rules every value of a record must keep before it is written to the profile. The
// write refuses a record that breaks them; the sheet asks first, so that it can say
// which field is wrong and put the cursor there.
#pragma once
#include "hyvsetup/dsn_info.h"

// Checks the part of each value that would be written (list values after their numeric
// cut): no line break, at most 255 bytes. Returns the first offending row with *reason
// set to a constant text ("it contains a line break", ...), or -1.
int firstBadValue(const DSNInfoStruct* record, const char** reason);
