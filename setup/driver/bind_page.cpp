// The Bind page of the data-source sheet: the package bind settings, the execute
// authority, and the Bind button that saves every page, writes the data source and
// runs the package bind sequence. It loads the server's client libraries when it is
// created; the Bind button is usable only when they loaded.
#include "driver/bind_page.h"

#include "common/control_ids.h"
#include "driver/bind_sequence.h"
#include "driver/collection_mirror.h"
#include "driver/page_protocol.h"
#include "driver/pages.h"
#include "driver/server_client.h"
#include "hyvsetup/control_binding.h"

namespace {

HWND bindPageFrame = nullptr;  // the sheet's frame, remembered at WM_INITDIALOG

constexpr int kSaveCommand = IDCANCEL;  // this page's save command is 2
constexpr int kHelpCommand = kPageHelpCommand;

BOOL onInitDialog(HWND page, LPARAM lParam) {
  bindPageFrame = GetParent(page);
  DSNInfoStruct* record = adoptRecord(page, lParam);
  winCenterBox(page);
  WvStatus filled = 1;
  if (record) {
    // While the page fills its own controls, its Collection box reports changes that are
    // not the user's; they must not overwrite the General page's box.
    FillingControls filling;
    filled = BaseInitSetupDialog(page, record);
  }
  if (filled != 0) {
    EnableWindow(GetDlgItem(page, kBindButton), FALSE);
    return TRUE;
  }
  takeMirroredCollection(page, record);
  registerPageWindow(page, record, bindPageProc);
  if (loadServerLibraries() != 0) {
    EnableWindow(GetDlgItem(page, kBindButton), FALSE);
    return TRUE;
  }
  SetFocus(GetDlgItem(page, collectionBox));
  return FALSE;
}

BOOL onNotify(HWND page, DSNInfoStruct* record, const NMHDR* n) {
  if (n->code == PSN_SETACTIVE) updateGrantControls(page);
  return notifySavingPage(page, record, n, kSaveCommand, kHelpCommand);
}

// The Bind button: every page that exists is saved and the data source written (through
// the sheet's Apply Now; Cancel undoes that write), then the packages are bound from
// what the profile holds. A refused save has been explained and its field focused; the
// bind then does not run on the values of an older write.
void bindFromPage(HWND page, DSNInfoStruct* record) {
  if (!sheetOf(record)) {
    SendMessageA(page, WM_COMMAND, kSaveCommand, 0);
    bindPackages(page);
    return;
  }
  if (applyForCommand(page, bindPageFrame)) bindPackages(page);
}

BOOL onCommand(HWND page, DSNInfoStruct* record, WPARAM wParam) {
  reportEdit(page, record, wParam);
  switch (LOWORD(wParam)) {
    case kSaveCommand: {
      WvStatus status = BaseSaveToInfoArray(page, record);
      if (sheetOf(record)) setSaveOk(record, status == 0);
      else if (status == 0) EndDialog(page, static_cast<INT_PTR>(wParam));
      return FALSE;
    }
    case kHelpCommand:
      openHelp(page, helpBindPage);
      return FALSE;
    case kGrantExecuteBox:
      updateGrantControls(page);
      return FALSE;
    case collectionBox:
      if (HIWORD(wParam) == EN_CHANGE && !FillingControls::active()) mirrorCollection(page, record);
      return FALSE;
    case kBindButton:
      bindFromPage(page, record);
      return FALSE;
    case kTestConnectButton:
      runTestConnectCommand(page, bindPageFrame);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void updateGrantControls(HWND page) {
  if (!page) return;
  BOOL enable = SendDlgItemMessageA(page, kGrantExecuteBox, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
  EnableWindow(GetDlgItem(page, kGranteeLabel), enable);
  EnableWindow(GetDlgItem(page, kGranteeBox), enable);
}

INT_PTR bindPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return onInitDialog(page, lParam);
    case WM_MEASUREITEM:
      return wvMeasureItem(page, lParam, 20);
    case WM_NOTIFY:
    case WM_COMMAND:
      return routeToPageHandlers(page, message, wParam, lParam, onNotify, onCommand);
    default:
      return FALSE;
  }
}
