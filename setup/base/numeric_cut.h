// The numeric-value cut: a value that begins with a number and, after optional spaces,
// continues with a dash ("15 - fifteen digits") is written as its leading number only.
#pragma once
#include <cstddef>

// The position behind the leading digits at which the value is cut, or -1 when the
// value is left alone.
long numericCutPosition(const char* value);
// Applies the cut in place.
void applyNumericCut(char* value);
