/*
 * Connects the property sheet's notifications and commands to the pages that edit one data source
 * record. routeToPageHandlers finds the record stored in the page window, and notifySavingPage
 * turns leaving a page or Apply into the page's save command, followed by the General page's
 * write. The outcome travels through the sheet's saveOk flag, while the notification's answer goes
 * into the dialog's message result. A refused field on another page is remembered by
 * focusRefusedField until refusalResult shows that page. The write flags, the filling depth and
 * the remembered field are file-wide, not kept per sheet.
 */
#include "driver/page_protocol.h"

#include <cstring>
#include <string>

#include "common/control_ids.h"
#include "common/setup_globals.h"
#include "driver/general_page.h"
#include "driver/sheet_state.h"
#include "hyvsetup/control_binding.h"
#include "hyvsetup/test_connect.h"
#include "kqutl16/text.h"
#include "winui/resource.h"

namespace {

// A depth rather than a flag, so that when nested fills end, the inner one (2 to 1) does not let
// the outer one's changes count as edits.
int fillingDepth = 0;
bool writeSucceeded = false;
// While true, applyThenWrite does not ask the General page to write again.
bool roundWritten = false;

// A refused field on a page other than the General page, waiting for refusalResult.
struct PendingFocus {
  // -1 means that no field is waiting, and refusalResult then leaves the page shown as it is.
  int pageIndex = -1;
  int controlId = 0;
};
PendingFocus pendingFocus;

SheetHeader* headerOf(DSNInfoStruct* record) {
  WvPropertySheet* sheet = sheetOf(record);
  return sheet && sheet->sheetHeader && sheet->sheetHeader->pages ? sheet->sheetHeader : nullptr;
}

// Looks in the dialog template, because a page that has not been created has no window to ask.
bool templateHolds(int templateId, int controlId) {
  const DialogTemplate* t = winuiFindDialogTemplate(resourceModule, templateId);
  for (int i = 0; t && i < t->controlCount; ++i)
    if (t->controls[i].id == controlId) return true;
  return false;
}

// The index of the first page that holds controlId, created or not; -1 when none does.
int pageIndexOf(DSNInfoStruct* record, int controlId) {
  SheetHeader* header = headerOf(record);
  for (int i = 0; header && i < header->pageCount; ++i) {
    // A stored handle can outlive its window, so a dead one is treated like a page not yet
    // created.
    HWND window = header->pages[i].pageWindow;
    if (window && IsWindow(window) ? GetDlgItem(window, controlId) != nullptr
                                   : templateHolds(header->pages[i].templateId, controlId))
      return i;
  }
  return -1;
}

// The notification code that reports an edit of a row's control, by the row's kind.
int editCode(uint32_t controlType) {
  // A notification code is a 16-bit value from HIWORD, so the -1 for other kinds matches none.
  switch (controlType) {
    case ctlEdit: return EN_CHANGE;
    case ctlCombo:
    case ctlComboList: return CBN_SELCHANGE;
    case ctlCheck:
    case ctlRadio: return BN_CLICKED;
    default: return -1;
  }
}

}  // namespace

DSNInfoStruct* pageRecord(HWND page) { return static_cast<DSNInfoStruct*>(wvGetWinPointer(page)); }

// For WM_INITDIALOG of a property page, initParam points to the page's PROPSHEETPAGE, whose lParam
// carries the record. Until this has run, pageRecord has nothing to give and routeToPageHandlers
// handles no message.
DSNInfoStruct* adoptRecord(HWND page, LPARAM initParam) {
  auto* descriptor = reinterpret_cast<const PROPSHEETPAGEA*>(initParam);
  wvSetWinPointer(page, descriptor ? reinterpret_cast<void*>(descriptor->lParam) : nullptr);
  return pageRecord(page);
}

WvPropertySheet* sheetOf(DSNInfoStruct* record) { return record ? record->sheetState : nullptr; }

void setSaveOk(DSNInfoStruct* record, bool ok) {
  if (WvPropertySheet* sheet = sheetOf(record)) sheet->saveOk = ok ? 1 : 0;
}

// A record without a sheet has nowhere to keep a refusal, so it counts as accepted.
bool saveOk(DSNInfoStruct* record) {
  WvPropertySheet* sheet = sheetOf(record);
  return !sheet || sheet->saveOk == 1;
}

// A dialog procedure's return value only says that a notification was handled; the sheet reads the
// actual answer from DWLP_MSGRESULT.
void setResult(HWND page, LONG_PTR result) { SetWindowLongPtrA(page, DWLP_MSGRESULT, result); }

HWND generalPageWindow(DSNInfoStruct* record) {
  WvPropertySheet* sheet = sheetOf(record);
  return sheet && sheet->sheetHeader && sheet->sheetHeader->pages ? sheet->sheetHeader->pages[0].pageWindow
                                                                  : nullptr;
}

// The page's own save comes first, and a refusal there stops the General page's write. The flag is
// read again for the result, so a refusal during that write is reported too.
void applyThenWrite(HWND page, DSNInfoStruct* record, WPARAM saveCommand) {
  SendMessageA(page, WM_COMMAND, saveCommand, 0);
  if (saveOk(record) && !applyRoundWritten()) SendMessageA(generalPageWindow(record), WM_COMMAND, IDOK, 0);
  setResult(page, saveOk(record) ? PSNRET_NOERROR : refusalResult(page, record));
}

BOOL notifySavingPage(HWND page, DSNInfoStruct* record, const NMHDR* n, WPARAM saveCommand, WPARAM helpCommand) {
  switch (n->code) {
    case PSN_SETACTIVE:
    case PSN_RESET:
      setSaveOk(record, true);
      return TRUE;
    case PSN_KILLACTIVE:
      // For PSN_KILLACTIVE, 0 lets the user leave the page and 1 keeps it shown.
      setResult(page, retryRefusedSave(page, record, saveCommand) ? 0 : 1);
      return TRUE;
    case PSN_APPLY:
      applyThenWrite(page, record, saveCommand);
      return TRUE;
    case PSN_HELP:
      SendMessageA(page, WM_COMMAND, helpCommand, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR routeToPageHandlers(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageNotifyHandler onNotify,
                            PageCommandHandler onCommand) {
  DSNInfoStruct* record = message == WM_NOTIFY || message == WM_COMMAND ? pageRecord(page) : nullptr;
  if (!record) return FALSE;
  if (message == WM_NOTIFY) return onNotify(page, record, reinterpret_cast<const NMHDR*>(lParam));
  return onCommand(page, record, wParam);
}

// Derives the help file's name from the module's: "ABCR.DLL" drops the R and gives "ABC.HLP",
// "ABC.DLL" only changes its extension, and "AB" becomes "AB.HLP". A result that does not fit
// leaves out empty, never cut short.
void helpFileName(const char* moduleFileName, char* out, size_t outSize) {
  size_t n = std::strlen(moduleFileName);
  if (outSize == 0) return;
  out[0] = '\0';
  if (n >= 5 && (moduleFileName[n - 5] == 'R' || moduleFileName[n - 5] == 'S')) {
    size_t keep = n - 5;
    // The 5 covers ".HLP" and its terminating zero.
    if (keep + 5 > outSize) return;
    std::memcpy(out, moduleFileName, keep);
    std::memcpy(out + keep, ".HLP", 5);
    return;
  }
  // A name too short for a three-letter extension gets one appended.
  size_t keep = n >= 3 ? n - 3 : n;
  const char* tail = n >= 3 ? "HLP" : ".HLP";
  if (keep + std::strlen(tail) + 1 > outSize) return;
  std::memcpy(out, moduleFileName, keep);
  std::strcpy(out + keep, tail);
}

void openHelp(HWND page, ULONG_PTR contextId) {
  char moduleName[256];
  moduleName[0] = '\0';
  GetModuleFileNameA(resourceModule, moduleName, sizeof(moduleName));
  char helpFile[256];
  helpFileName(moduleName, helpFile, sizeof(helpFile));
  WinHelpA(page, helpFile, HELP_CONTEXT, contextId);
}

// Presses Apply for the user and tells whether a write succeeded. The flag is cleared first, so an
// Apply that never reaches a write gives false. An Apply button that was enabled before is enabled
// again through PSM_CHANGED.
bool applyForCommand(HWND page, HWND frame) {
  UnaskedWrite unasked;
  const bool pending = IsWindowEnabled(GetDlgItem(frame, IDAPPLY_NOW)) != FALSE;
  setLastWriteSucceeded(false);
  SendMessageA(frame, WM_COMMAND, IDAPPLY_NOW, 0);
  if (pending) SendMessageA(frame, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  return lastWriteSucceeded();
}

void runTestConnectCommand(HWND page, HWND frame) {
  DSNInfoStruct* record = pageRecord(page);
  if (!record) return;
  // A read-only sheet tests the values shown without saving them.
  const bool readOnly = readOnlySheetTakesControls(page, record);
  if (!readOnly) applyForCommand(page, frame);
  {
    TestConnect test(record);
    WinuiSetStatusText(page, "Testing the connection... (Esc ends the test)");
    const unsigned int connected = test.testConnect();
    WinuiSetStatusText(page, nullptr);
    if (connected == 1) {
      MessageBoxA(nullptr, "Connection established!", "Test Connect", MB_OK);
      WinuiSetStatusText(page, readOnly ? "Connection established" : "Saved and tested: connection established");
    } else if (test.testFlags & TestConnect::testCancelled) {
      WinuiSetStatusText(page, "The connection test was ended; no connection was made");
    }
  }
  // Drops a refusal left by the steps above, so that the next page change does not start
  // retryRefusedSave for it.
  setSaveOk(record, true);
}

// Pages are told apart by their dialog procedure, so each page needs its own. The window stored
// here is what generalPageWindow, pageIndexOf and saveOtherPages use.
void registerPageWindow(HWND page, DSNInfoStruct* record, DLGPROC procedure) {
  SheetHeader* header = headerOf(record);
  for (int i = 0; header && i < header->pageCount; ++i)
    if (header->pages[i].dialogProc == procedure) header->pages[i].pageWindow = page;
}

FillingControls::FillingControls() { ++fillingDepth; }
FillingControls::~FillingControls() { --fillingDepth; }
bool FillingControls::active() { return fillingDepth > 0; }

void reportEdit(HWND page, DSNInfoStruct* record, WPARAM command) {
  int id = LOWORD(command), code = HIWORD(command);
  if (code == EN_MAXTEXT) {
    // A key refused at the field's limit: the status line names the setting.
    for (uint16_t i = 0; i < record->infoCount; ++i) {
      if (record->setupInfo[i].controlId != id || record->setupInfo[i].controlType != ctlEdit) continue;
      const LRESULT limit = SendDlgItemMessageA(page, id, EM_GETLIMITTEXT, 0, 0);
      const std::string text = std::string(record->setupInfo[i].keyword) + " takes at most " +
                               std::to_string(limit) + (limit == 1 ? " character" : " characters");
      WinuiSetStatusText(page, text.c_str());
      break;
    }
    return;
  }
  // Values put in by the program also raise change notifications; they must not mark the page as
  // edited.
  if (FillingControls::active() || !sheetOf(record)) return;
  // The name box is matched by its id, apart from the setupInfo rows.
  bool edit = id == kDataSourceNameBox && code == EN_CHANGE;
  for (uint16_t i = 0; !edit && i < record->infoCount; ++i)
    edit = record->setupInfo[i].controlId == id && editCode(record->setupInfo[i].controlType) == code;
  if (edit) SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Gives a refused save another chance before the page is left. Another page first repeats its own
// save; if that clears the refusal, or the page is the General page itself, the whole sheet is
// checked without writing. With no General page window the refusal stands.
bool retryRefusedSave(HWND page, DSNInfoStruct* record, WPARAM saveCommand) {
  if (saveOk(record)) return true;
  HWND general = generalPageWindow(record);
  if (general != page) SendMessageA(page, WM_COMMAND, saveCommand, 0);
  if (saveOk(record) || general == page) setSaveOk(record, general && checkSheetWithoutWriting(general, record));
  return saveOk(record);
}

void focusRefusedField(HWND generalPage, DSNInfoStruct* record, int controlId) {
  // An earlier target is forgotten first, so a field found on the General page, or on no page,
  // leaves nothing waiting.
  pendingFocus = PendingFocus{};
  if (HWND field = GetDlgItem(generalPage, controlId)) {
    SetFocus(field);
    return;
  }
  int index = pageIndexOf(record, controlId);
  if (index >= 0) pendingFocus = PendingFocus{index, controlId};
}

// The waiting field is taken and cleared before the page switch, since the switch sends
// notifications of its own.
LONG_PTR refusalResult(HWND page, DSNInfoStruct* record) {
  PendingFocus target = pendingFocus;
  pendingFocus = PendingFocus{};
  if (target.pageIndex < 0) return PSNRET_INVALID;
  // The page shown is let go (its own save was not the one refused), the field's page is
  // shown (and created when needed), and the sheet is told to leave it there.
  HWND frame = GetParent(page);
  // PSM_SETCURSEL sends PSN_KILLACTIVE to the page shown, and with the flag still refused
  // retryRefusedSave would run the checks again. The refusal itself survives in the return value.
  setSaveOk(record, true);
  if (!SendMessageA(frame, PSM_SETCURSEL, static_cast<WPARAM>(target.pageIndex), 0)) return PSNRET_INVALID;
  // Asked only after the switch, because the page's window may not have existed before it.
  HWND shown = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (HWND field = GetDlgItem(shown, target.controlId)) SetFocus(field);
  return PSNRET_INVALID_NOCHANGEPAGE;
}

// Pages that were never created have no controls to read, so the record keeps the values it has
// for them.
void saveOtherPages(HWND generalPage, DSNInfoStruct* record) {
  SheetHeader* header = headerOf(record);
  for (int i = 0; header && i < header->pageCount; ++i) {
    HWND other = header->pages[i].pageWindow;
    if (other && other != generalPage && IsWindow(other)) BaseSaveToInfoArray(other, record);
  }
}

bool lastWriteSucceeded() { return writeSucceeded; }
bool applyRoundWritten() { return roundWritten; }
// Must be false again before a new Apply round, or applyThenWrite skips that round's write.
void setApplyRoundWritten(bool written) { roundWritten = written; }
void setLastWriteSucceeded(bool succeeded) { writeSucceeded = succeeded; }
