// The Advanced page of the data-source sheet.
#include "driver/pages.h"

INT_PTR advancedPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
