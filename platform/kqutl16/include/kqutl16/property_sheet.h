// The property-sheet runner glue of the utility library: the header and page records
// that describe a sheet, and WvPropertySheet, which runs it modally through the dialog
// manager. Plain data; the records belong to the caller and must stay valid while the
// sheet runs. The sheet runs on the calling thread.
#pragma once
#include <cstdint>

#include "kqutl16/export.h"
#include "winui/display.h"
#include "winui/winuser.h"

struct SheetPage {
  char* title;               // the page's title (tab text)
  int32_t templateId;        // dialog template of the page in the resource module
  DLGPROC dialogProc;        // the page's dialog procedure
  void* record;              // handed to the page at WM_INITDIALOG (the page descriptor's lParam)
  int32_t pageFlags;         // PSP_ flags; 8 (PSP_USETITLE): the title comes from this record
  HWND pageWindow;           // free for the pages' use (the first page stores its window)
  int32_t reserved;          // 0
  const char* positionText;  // "1 of 4", ...: shown beside the caption
};

struct SheetHeader {
  HWND parentWindow;          // owner of the sheet; null or a foreign handle: no owner
  HWND sheetWindow;           // free for the pages' use (the first page stores the frame)
  HINSTANCE resourceInstance; // the module that holds the page templates
  char* caption;
  int32_t reserved;           // 0
  int32_t pageCount;
  SheetPage* pages;
};

struct WvPropertySheet {
  SheetHeader* sheetHeader;
  int32_t saveOk;  // set and read by the pages

  // Runs the sheet modally on page 1. 0 when the sheet was shown and closed with OK;
  // 1 when it was cancelled or could not be shown (no such template, no display).
  KQ_API WvStatus CreatePropertySheet();
};

// The per-window pointer of a page (its record).
KQ_API void wvSetWinPointer(HWND window, void* pointer);
KQ_API void* wvGetWinPointer(HWND window);
// Centres a top-level dialog on the screen; pages are placed by their sheet and stay.
KQ_API void winCenterBox(HWND window);
// Answers WM_MEASUREITEM for an owner-drawn list: one terminal row per item, whatever
// height in pixels the caller asks for. Returns TRUE.
KQ_API BOOL wvMeasureItem(HWND window, LPARAM measureItem, int itemHeight);
