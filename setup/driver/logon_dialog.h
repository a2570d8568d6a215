// The logon dialog (template 6 of the resource library): asks for the user id and the
// password, proposes the data source's stored LogonID, and performs the logon itself
// when the user confirms, so its result tells whether a server session is open.
//
// A failed logon (its message shown) leaves the dialog open for another try, the
// password box emptied; Cancel (346), which Esc presses, gives up; the close box does
// not close it. The stored LogonID is
// offered cut to 8 bytes at a character boundary. The typed password is held in a
// 9-byte buffer only for the logon call and cleared after it.
// Threads: the property sheet's thread; the dialog is modal to its owner.
#pragma once
#include "common/control_ids.h"
#include "winui/winuser.h"


// Shows the dialog owned by owner. 1 (IDOK): logged on; 346: cancelled (after any
// number of failed attempts); -1: the dialog could not be created. A dialog that ends
// any other way (closed for lack of input) gives IDCANCEL (2).
INT_PTR runLogonDialog(HWND owner);

INT_PTR logonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The enabling rules for the current user id: password box and Logon enabled and Logon
// the default while it is not empty; otherwise both disabled and Cancel the default.
// The default button moves only when the Logon button changes state.
void updateLogonButtons(HWND dialog, const char* userId);

// Makes button id the default (DM_SETDEFID and BS_DEFPUSHBUTTON) or a plain push button.
void setDefaultButton(HWND dialog, int id, bool makeDefault);
