/*
 * Builds a Win32 property sheet from the page records held in sheetHeader and runs it, and
 * supplies small window helpers. The helpers stand apart from the sheet: one pair stores and reads
 * a pointer in the window's user-data slot, another centres a top-level window.
 */
#include "kqutl16/property_sheet.h"

#include <vector>

WvStatus WvPropertySheet::CreatePropertySheet() {
  if (!sheetHeader || sheetHeader->pageCount <= 0 || !sheetHeader->pages) return 1;
  std::vector<PROPSHEETPAGEA> pages(static_cast<size_t>(sheetHeader->pageCount));
  for (int i = 0; i < sheetHeader->pageCount; ++i) {
    const SheetPage& p = sheetHeader->pages[i];
    PROPSHEETPAGEA& d = pages[static_cast<size_t>(i)];
    d = PROPSHEETPAGEA{};
    d.dwSize = sizeof(PROPSHEETPAGEA);
    d.dwFlags = static_cast<DWORD>(p.pageFlags);
    d.hInstance = sheetHeader->resourceInstance;
    d.pszTemplate = MAKEINTRESOURCEA(p.templateId);
    d.pszTitle = p.title;
    d.pfnDlgProc = p.dialogProc;
    d.lParam = reinterpret_cast<LPARAM>(p.record);
  }
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof(h);
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
  h.hwndParent = sheetHeader->parentWindow;
  h.hInstance = sheetHeader->resourceInstance;
  h.pszCaption = sheetHeader->caption;
  h.nPages = static_cast<UINT>(sheetHeader->pageCount);
  h.nStartPage = 0;
  // The header only borrows this array, so the vector has to live until PropertySheetA returns.
  h.ppsp = pages.data();
  // A result other than exactly 1 becomes status 1.
  return PropertySheetA(&h) == 1 ? 0 : 1;
}

void wvSetWinPointer(HWND window, void* pointer) {
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pointer));
}

void* wvGetWinPointer(HWND window) {
  return reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void winCenterBox(HWND window) {
  if (!IsWindow(window) || (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) return;
  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  int sw, sh;
  winui::screenSize(&sw, &sh);
  // A 400-wide window on a 1920-wide screen gets x = 760. One larger than the screen is pinned to
  // 0, which keeps its top-left corner visible.
  int x = sw > width ? (sw - width) / 2 : 0, y = sh > height ? (sh - height) / 2 : 0;
  MoveWindow(window, x, y, width, height, TRUE);
}

BOOL wvMeasureItem(HWND, LPARAM measureItem, int) {
  if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(measureItem)) m->itemHeight = 1;
  return TRUE;
}
