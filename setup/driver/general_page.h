// The General page's enabling rules, shared with its tests.
#pragma once
#include "hyvsetup/dsn_info.h"
#include "winui/winuser.h"

// When the open sheet cannot save (the user may not write the profile): reads every
// page's controls into the record, writing nothing, and returns true, so that Test
// Connect tests the values shown. False (nothing done) when the sheet can save.
bool readOnlySheetTakesControls(HWND anyPage, DSNInfoStruct* record);

// Location (310) and Database (355) exclude each other while only one of them is given.
void updateLocationDatabase(HWND page);
// The TCP/IP fields are offered, the APPC fields never; the server name (303, 343) only
// for a protocol whose name begins with "HYV_".
void showProtocolFields(HWND page);

class DSNInfoStruct;
// The checks of the sheet's save without its write: every page's controls into the
// record, each value's rules, the name. A refusal is explained in a message box and its
// field focused. True when every value passes.
bool checkSheetWithoutWriting(HWND generalPage, DSNInfoStruct* record);
