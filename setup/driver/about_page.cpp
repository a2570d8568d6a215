// The About page: the driver file's facts, the library's description, the vendor's
// lines, and the animation that runs on its own thread while the page is active.
//
// The animation reads the record's aboutAnimation, so every path that can end the page
// or the record ends the thread first and waits for it: leaving the page
// (PSN_KILLACTIVE, which the sheet also sends before an OK applies), cancelling the sheet
// (PSN_RESET) and, for anything left over, the page's WM_DESTROY. Run as a plain modal
// dialog (the General page's command 600, no sheet), the page animates from its
// creation until it is closed with its OK or Cancel command.
#include "common/control_ids.h"
#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "driver/page_protocol.h"
#include "driver/pages.h"
#include "driver/sheet_state.h"
#include "hyvsetup/about_info.h"

namespace {

HWND aboutPageFrame = nullptr;  // the sheet's frame, remembered at WM_INITDIALOG

constexpr unsigned int kDescriptionText = 20107;

void startAnimation(HWND page, DSNInfoStruct* record) {
  WvAboutDlgAnimate& a = record->aboutAnimation;
  if (a.animThread) return;  // one thread per activation
  a.animModule = resourceModule;
  a.animStop.store(0);
  a.animWindow = page;
  for (int i = 0; i < 4; ++i) a.animControlIds[i] = kAnimationLines[i];
  a.animThread = CreateThread(nullptr, 0, wvPerformAnimation, &a, 0, nullptr);
}

// Stops the animation and returns once its thread has ended.
void stopAnimation(DSNInfoStruct* record) {
  WvAboutDlgAnimate& a = record->aboutAnimation;
  wvStopAnimation(&a);
  if (!a.animThread) return;
  WaitForSingleObject(a.animThread, INFINITE);
  CloseHandle(a.animThread);
  a.animThread = nullptr;
}

BOOL onNotify(HWND page, DSNInfoStruct* record, const NMHDR* n) {
  switch (n->code) {
    case PSN_SETACTIVE:
      SendMessageA(n->hwndFrom, PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
      setSaveOk(record, true);
      startAnimation(page, record);
      // The page holds no field; the focus goes to the sheet's first button rather than
      // staying on a control of the page left behind.
      SetFocus(GetDlgItem(n->hwndFrom, IDOK));
      return TRUE;
    case PSN_KILLACTIVE:
      stopAnimation(record);
      return TRUE;
    case PSN_APPLY:
      // Apply Now leaves the page (PSN_KILLACTIVE) and applies without showing it again;
      // while the page is still the one shown and the sheet stays open, it animates on.
      // lParam of the notification is 1 when OK closes the sheet.
      if (reinterpret_cast<const PSHNOTIFY*>(n)->lParam == 0 && IsWindowVisible(page)) startAnimation(page, record);
      return TRUE;
    case PSN_HELP:
      openHelp(page, helpSheet);
      return TRUE;
    case PSN_RESET:
      setSaveOk(record, true);
      stopAnimation(record);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL onCommand(HWND page, DSNInfoStruct* record, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      // Inside the sheet its own buttons close it; as a modal dialog this page does.
      if (!sheetOf(record)) {
        stopAnimation(record);
        EndDialog(page, static_cast<INT_PTR>(wParam));
      }
      return FALSE;
    case kTestConnectButton:
      // The apply of the test leaves the page (PSN_KILLACTIVE) without activating it
      // again; while it is still the page shown, its animation goes on.
      runTestConnectCommand(page, aboutPageFrame);
      if (sheetOf(record) && IsWindowVisible(page)) startAnimation(page, record);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR aboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      wvAboutDlgPaint(page);
      return FALSE;
    case WM_INITDIALOG: {
      aboutPageFrame = GetParent(page);
      DSNInfoStruct* record = adoptRecord(page, lParam);
      if (record && sheetOf(record)) {
        // The sheet read the data source when it opened: no second read of the file.
        const std::string driver = sheetFoundEntry("Driver");
        BaseInitAboutDialogWithEntry(page, record, driver == "\x01" ? "" : driver.c_str());
      } else if (record) {
        BaseInitAboutDialog(page, record);
      }
      char text[512];
      if (loadResourceText(text, kDescriptionText) != 0) SetDlgItemTextA(page, kAboutDescription, text);
      if (record && !sheetOf(record)) startAnimation(page, record);
      return FALSE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      return routeToPageHandlers(page, message, wParam, lParam, onNotify, onCommand);
    case WM_DESTROY:
      if (DSNInfoStruct* record = pageRecord(page)) stopAnimation(record);
      return FALSE;
    default:
      return FALSE;
  }
}
