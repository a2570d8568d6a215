// The General page of the data-source sheet.
#include "driver/pages.h"

INT_PTR generalPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
