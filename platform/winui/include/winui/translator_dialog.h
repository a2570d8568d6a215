// The translator selection dialog: a modal dialog, built in code, that lists the
// translators it is given, offers "No translator" as the first choice, shows the
// library path of the choice and takes the translation option as a number.
//
// The caller owns the list and its texts; the dialog only reads them while it runs.
// It runs on the calling thread (that thread's modal loop), like every dialog.
#pragma once

#include "winui/winuser.h"

// One translator that can be chosen: its name and the path of its library.
struct WinuiTranslatorChoice {
  const char* name;
  const char* path;
};

// Control ids of the dialog (for tests and scripts).
enum : int {
  winuiTranslatorListId = 1101,    // combo box: "No translator", then the names
  winuiTranslatorPathId = 1102,    // static text: the library of the choice
  winuiTranslatorOptionId = 1103,  // edit box: the option, decimal, 0 to 4294967295
};

// The text of the first entry of the list.
#define WINUI_NO_TRANSLATOR_TEXT "No translator"

extern "C" {

// Runs the dialog owned by owner (null or a foreign handle: no owner). The entry whose
// name equals selectedName (without regard to ASCII case) is selected at the start;
// without one (null, empty, or not in the list) "No translator" is. The option field
// starts with *option.
//
// Returns IDOK when the user confirmed: *chosen is the index of the chosen entry in
// choices, or -1 for "No translator", and *option the option typed (0 for "No
// translator"). Returns IDCANCEL when the user cancelled, and -1 when the dialog cannot
// be shown (no display, bad arguments); *chosen and *option are then unchanged. An
// option that is not a number from 0 to 4294967295 is refused with a message box and
// the dialog stays open.
WINUI_API INT_PTR winuiTranslatorDialog(HWND owner, const WinuiTranslatorChoice* choices, int count,
                                        const char* selectedName, int* chosen, DWORD* option);

}  // extern "C"
