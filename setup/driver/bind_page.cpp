// The Bind page of the data-source sheet.
#include "driver/pages.h"

INT_PTR bindPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
