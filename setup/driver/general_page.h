// The General page's enabling rules, shared with its tests.
#pragma once
#include "winui/winuser.h"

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
