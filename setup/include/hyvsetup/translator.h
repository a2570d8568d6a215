// The translator selection of the Advanced page: the user chooses a translator in the
// translator dialog, and the choice is recorded as three hidden rows of the record
// ("TranslationName", "TranslationDll", "TranslationOption") that the next write of the
// data source puts into the profile.
//
// The record belongs to the caller. Before the first rows are appended, the record's
// table is replaced by a private copy that the record owns (ownership bit 0x08); later
// selections grow that copy. Runs on the sheet's thread (the dialog is modal).
#pragma once
#include "hyvsetup/dsn_info.h"
#include "winui/winuser.h"

// Runs the selection owned by page. The dialog starts from the translator that the
// profile names under the record's given data-source name (none for a new data source),
// not from an earlier choice of the same sheet. Each confirmed choice appends three
// rows; the rows of earlier choices stay, and the last one is what the profile keeps.
// Choosing "No translator" appends an empty name, an empty path and the option "0".
//
// 0 when the user cancelled, the dialog could not be shown, or the rows were appended;
// 1 when memory ran out. Rows completely appended before a failure stay in the record;
// a failure while copying the table leaves the table and bit 0x08 as they were.
HYV_API WvStatus BaseGetTranslator(HWND page, DSNInfoStruct* record);
