// Moving a record's values into a page's controls and back, row by row over the
// attribute table, and the page's save. Called on the sheet's thread with the page's own
// window; the record belongs to the caller.
#pragma once
#include "hyvsetup/dsn_info.h"
#include "winui/winuser.h"

// Fills the page's controls from the record (the name into 401, every row into its
// control). 0 on success; 1 when a choices list cannot be copied (the page is then
// filled up to that row).
HYV_API WvStatus BaseInitSetupDialog(HWND page, DSNInfoStruct* record);
// Reads the page's controls back into the record. 0 on success; 1 when a copy cannot be
// allocated.
HYV_API WvStatus BaseSaveToInfoArray(HWND page, DSNInfoStruct* record);
// Saves the page's controls, checks the name, and writes the data source. 0 when the
// data source was written; 1 otherwise (an invalid name is shown in a message box).
HYV_API WvStatus BaseWriteValuesToIni(HWND page, DSNInfoStruct* record);
