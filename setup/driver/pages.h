// The dialog procedures of the four pages of the data-source sheet. Each runs on the
// sheet's thread; all four work on the one record that reaches them at WM_INITDIALOG.
#pragma once
#include "winui/winuser.h"

INT_PTR generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR advancedPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR bindPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR aboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
