// Keeps the Collection box (308) of the General and the Bind page in step.
//
// Both pages hold an edit box for the Collection setting, and the General page saves
// its controls last on every apply and every Bind. Without this, a Collection typed on
// the Bind page would be overwritten by the General page's older copy. So every change
// of either box is copied into the other page's box when that page exists, and the last
// edit wins wherever it was made. A page that is created later takes the text of a box
// that already exists instead of its own filled-in value.
//
// Pages are found through the sheet's page records (SheetPage::pageWindow). Threads: the
// property sheet's thread.
#pragma once
#include "common/control_ids.h"
#include "hyvsetup/dsn_info.h"
#include "winui/winuser.h"

// Copies the Collection box of page into the 308 box of every other page of the sheet
// that has one and shows a different text. Nothing without a sheet.
void mirrorCollection(HWND page, DSNInfoStruct* record);

// Copies the first other page's Collection box that exists into page's own box.
void takeMirroredCollection(HWND page, DSNInfoStruct* record);
