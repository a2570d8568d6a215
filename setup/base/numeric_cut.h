// The numeric-value cut: a value that begins with a number and, after optional spaces,
// continues with a dash ("15 - fifteen digits") is written as its leading number only.
// The cut is for values chosen from a list and for number settings; free text (a
// description, a host name, a path, a user id: "2024-sales.db", "10-0-0-5.db.internal")
// is written as given.
#pragma once
#include <cstddef>

struct SetupInfo;

// The position behind the leading digits at which the value is cut, or -1 when the
// value is left alone.
long numericCutPosition(const char* value);
// Applies the cut in place.
void applyNumericCut(char* value);

// True when row's values take the cut: a list (combo box, radio button, check box), or
// an edit box whose default is a number. Edit boxes with other defaults and values
// without a control (translator entries) are free text.
bool rowTakesNumericCut(const SetupInfo& row);
