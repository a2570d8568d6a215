// The About page of the data-source sheet.
#include "driver/pages.h"

INT_PTR aboutPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
