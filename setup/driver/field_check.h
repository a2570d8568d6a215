// The checks the sheet makes of the record before the General page writes it, so that a
// refused value is named by its field and the user can mend it there. The rules are the
// setting rules the command-line tool checks too: every value without a line break and
// at most 255 bytes, the number fields digits within their ranges (the port 1 to 65535).
// Values of pages never opened (for instance given on the command line) are checked as
// well.
//
// Threads: the sheet's thread (field labels come from the templates of resourceModule).
#pragma once
#include <cstddef>

#include "hyvsetup/dsn_info.h"

struct RefusedField {
  int row;            // the refused row of the record's table
  int controlId;      // its control
  char message[512];  // what to tell the user, naming the field by its label
};

// True when every value passes; otherwise false with *refused describing the first
// value that does not.
bool checkFields(const DSNInfoStruct* record, RefusedField* refused);

// The label of control id as the page templates show it ("Po&rt:" gives "Port"): the
// text of the label that precedes the control in its template, or of the control itself
// for a check box. Falls back to fallback. Written into out (always NUL-terminated).
void fieldLabel(int controlId, const char* fallback, char* out, size_t outSize);
