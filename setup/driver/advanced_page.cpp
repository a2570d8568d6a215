// The Advanced page: the advanced settings of template 3 and the translator selection.
// Its save stores the page's controls and then has the General page write the data
// source; run as a plain modal dialog (no sheet), its save and cancel close it.
#include <cstring>

#include "common/control_ids.h"
#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "driver/page_protocol.h"
#include "driver/pages.h"
#include "driver/sheet_state.h"
#include "hyvsetup/control_binding.h"
#include "hyvsetup/translator.h"
#include "kqutl16/errors.h"
#include "kqutl16/profile.h"
#include "kqutl16/text.h"

namespace {

HWND advancedPageFrame = nullptr;  // the sheet's frame, remembered at WM_INITDIALOG

constexpr unsigned int kTranslatorErrorCaption = 20168;

// Shows the translator the next write will store: the last choice made in this sheet
// (the record's last TranslationName row), else the one the profile held when the sheet
// opened.
void showTranslatorName(HWND page, DSNInfoStruct* record) {
  const char* chosen = nullptr;
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (strCompareCi(record->setupInfo[i].keyword, "TranslationName") == 0) chosen = record->values[i];
  char stored[64];
  stored[0] = '\0';
  if (!chosen && sheetOf(record)) {
    // The sheet read the section when it opened: no second read of the file.
    const std::string found = sheetFoundEntry("TranslationName");
    if (found != "\x01") strCopy(stored, sizeof(stored), found.c_str());
  } else if (!chosen && record->givenDsn && record->givenDsn[0] != '\0') {
    ntGetProfileString(record->givenDsn, "TranslationName", "", stored, sizeof(stored), profileFileName, 0);
  }
  const char* name = chosen ? chosen : stored;
  SetDlgItemTextA(page, kTranslatorName, name[0] != '\0' ? name : "(none)");
}

BOOL onNotify(HWND page, DSNInfoStruct* record, const NMHDR* n) { return notifySavingPage(page, record, n, IDOK, 9); }

void chooseTranslator(HWND page, DSNInfoStruct* record) {
  uint16_t rowsBefore = record->infoCount;
  WvStatus status = BaseGetTranslator(page, record);
  if (record->infoCount != rowsBefore) {
    // A choice was made: the sheet has a change to apply.
    showTranslatorName(page, record);
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  }
  if (status == 0) return;
  WvError* error = WvErrorKeeper::getLastError();
  if (!error) return;
  char caption[256];
  loadResourceText(caption, sizeof(caption), kTranslatorErrorCaption);
  MessageBoxA(page, error->getErrorText(), caption, MB_TASKMODAL | MB_ICONWARNING);
}

// Commands act only with notification code 0 (a click, or a command another page sent):
// the whole first parameter is the id.
BOOL onCommand(HWND page, DSNInfoStruct* record, WPARAM wParam) {
  reportEdit(page, record, wParam);
  switch (wParam) {
    case IDOK: {
      WvStatus status = BaseSaveToInfoArray(page, record);
      if (sheetOf(record)) setSaveOk(record, status == 0);
      else if (status == 0) EndDialog(page, IDOK);
      return FALSE;
    }
    case IDCANCEL:
      if (sheetOf(record)) setSaveOk(record, true);
      else EndDialog(page, IDCANCEL);
      return FALSE;
    case 9:
      openHelp(page, helpAdvancedPage);
      return FALSE;
    case kTranslatorButton:
      chooseTranslator(page, record);
      return FALSE;
    case kTestConnectButton:
      runTestConnectCommand(page, advancedPageFrame);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR advancedPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM:
      return wvMeasureItem(page, lParam, 20);
    case WM_INITDIALOG: {
      advancedPageFrame = GetParent(page);
      DSNInfoStruct* record = adoptRecord(page, lParam);
      winCenterBox(page);
      if (!record) return TRUE;
      registerPageWindow(page, record, advancedPageProc);
      showTranslatorName(page, record);
      FillingControls filling;
      if (BaseInitSetupDialog(page, record) != 0) return TRUE;
      SetFocus(GetDlgItem(page, kLogonId));
      return FALSE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      return routeToPageHandlers(page, message, wParam, lParam, onNotify, onCommand);
    default:
      return FALSE;
  }
}
