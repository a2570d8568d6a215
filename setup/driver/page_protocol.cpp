#include "driver/page_protocol.h"

#include <cstring>

#include "driver/setup_globals.h"
#include "hyvsetup/test_connect.h"
#include "kqutl16/text.h"

DSNInfoStruct* pageRecord(HWND page) { return static_cast<DSNInfoStruct*>(wvGetWinPointer(page)); }

DSNInfoStruct* adoptRecord(HWND page, LPARAM initParam) {
  auto* descriptor = reinterpret_cast<const PROPSHEETPAGEA*>(initParam);
  wvSetWinPointer(page, descriptor ? reinterpret_cast<void*>(descriptor->lParam) : nullptr);
  return pageRecord(page);
}

WvPropertySheet* sheetOf(DSNInfoStruct* record) { return record ? record->sheetState : nullptr; }

void setSaveOk(DSNInfoStruct* record, bool ok) {
  if (WvPropertySheet* sheet = sheetOf(record)) sheet->saveOk = ok ? 1 : 0;
}

bool saveOk(DSNInfoStruct* record) {
  WvPropertySheet* sheet = sheetOf(record);
  return !sheet || sheet->saveOk == 1;
}

void setResult(HWND page, LONG_PTR result) { SetWindowLongPtrA(page, DWLP_MSGRESULT, result); }

HWND generalPageWindow(DSNInfoStruct* record) {
  WvPropertySheet* sheet = sheetOf(record);
  return sheet && sheet->sheetHeader && sheet->sheetHeader->pages ? sheet->sheetHeader->pages[0].pageWindow
                                                                  : nullptr;
}

void applyThenWrite(HWND page, DSNInfoStruct* record, WPARAM saveCommand) {
  SendMessageA(page, WM_COMMAND, saveCommand, 0);
  if (saveOk(record)) SendMessageA(generalPageWindow(record), WM_COMMAND, IDOK, 0);
  setResult(page, saveOk(record) ? PSNRET_NOERROR : PSNRET_INVALID);
}

void helpFileName(const char* moduleFileName, char* out, size_t outSize) {
  size_t n = std::strlen(moduleFileName);
  if (outSize == 0) return;
  out[0] = '\0';
  if (n >= 5 && (moduleFileName[n - 5] == 'R' || moduleFileName[n - 5] == 'S')) {
    size_t keep = n - 5;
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

void runTestConnectCommand(HWND page, HWND frame) {
  DSNInfoStruct* record = pageRecord(page);
  if (!record) return;
  SendMessageA(frame, WM_COMMAND, IDAPPLY_NOW, 0);
  {
    TestConnect test(record);
    if (test.testConnect() == 1) MessageBoxA(nullptr, "Connection established!", "Test Connect", MB_OK);
  }
  setSaveOk(record, true);
}
