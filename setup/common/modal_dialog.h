// Running a dialog template of the resource library modally, and posting errors to the
// request's error list. Both run on the sheet's thread.
#pragma once
#include <cstdint>

#include "winui/winuser.h"

// Runs template templateId of resourceModule as a modal dialog owned by parent (or by
// the active window when that is a child of parent or parent is null). 0 when the dialog
// ran, 1 when it could not be created (error 9999 is then posted).
unsigned int runModalDialog(HWND parent, int16_t templateId, DLGPROC procedure, LPARAM initValue);

// Posts the error of this code, with the string-table text of the same id, to the
// thread's error keeper. Nothing is shown.
void postError(unsigned int code);
