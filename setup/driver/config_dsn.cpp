// ConfigDSN, the setup library's entry point, and the load-time call of the module entry.
#include <odbcinst.h>

#include <string>

#include "base/dsn_write.h"
#include "common/installer_error.h"
#include "common/request_outcome.h"
#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "driver/pages.h"
#include "driver/sheet_state.h"
#include "hyvsetup/dsn_info.h"
#include "hyvsetup/export.h"
#include "hyvsetup/request_result.h"
#include "kqutl16/files.h"
#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/property_sheet.h"
#include "kqutl16/ram.h"
#include "winui/display.h"
#include "winui/resource.h"
#include "winui/windows.h"

extern "C" HYV_API BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD request, LPCSTR driver,
                                          LPCSTR attributes);

// The shared object's load is the process attach: the module handle is the loaded
// object that holds this very function.
__attribute__((constructor)) static void attachModule() {
  DllMain(winuiModuleFromAddress(reinterpret_cast<const void*>(&ConfigDSN)), 1, nullptr);
}

namespace {

// Why an interactive request failed, posted as the installer error after everything
// else is released (the installer clears its list on almost every call).
struct SheetOutcome {
  DWORD errorCode = 0;
  std::string message;
  int32_t requestOutcome = hyvRequestRefused;  // what the request's result code says (request_result.h)
};

// The first page whose dialog template the resource file lacks, or null.
const SheetPage* pageWithoutTemplate(const SheetPage* pages, int count) {
  for (int i = 0; i < count; ++i)
    if (!winuiFindDialogTemplate(resourceModule, pages[i].templateId)) return &pages[i];
  return nullptr;
}

// Assembles the four-page sheet over the record and runs it. TRUE when it closed with OK.
BOOL runSheet(DSNInfoStruct& record, SheetOutcome* outcome) {
  useCallResources();
  // Titles hold 15 characters and the caption 31: longer texts from the resource file are
  // cut to fit (at a character boundary), never written past their buffers.
  char titles[4][16];
  char caption[32];
  char captionBuffer[256];
  static const unsigned int titleIds[4] = {20161, 20160, 20162, 20159};
  for (int i = 0; i < 4; ++i) loadResourceText(titles[i], sizeof(titles[i]), titleIds[i]);
  SheetPage pages[4] = {
      {titles[0], 2, generalPageProc, &record, PSP_USETITLE, nullptr, 0, "1 of 4"},
      {titles[1], 3, advancedPageProc, &record, PSP_USETITLE, nullptr, 0, "2 of 4"},
      {titles[2], 4, bindPageProc, &record, PSP_USETITLE, nullptr, 0, "3 of 4"},
      {titles[3], 5, aboutPageProc, &record, PSP_USETITLE, nullptr, 0, "4 of 4"},
  };
  captionBuffer[0] = '\0';
  loadResourceText(captionBuffer, sizeof(captionBuffer), 20169);
  copyTextCut(caption, sizeof(caption), captionBuffer);
  SheetHeader header = {record.hwndParent, nullptr, resourceModule, caption, 0, 4, pages};

  auto* sheet = static_cast<WvPropertySheet*>(ramAlloc(sizeof(WvPropertySheet)));
  if (!sheet) {
    outcome->errorCode = ODBC_ERROR_OUT_OF_MEM;
    outcome->message = "Out of memory: the setup sheet cannot be shown";
    return FALSE;
  }
  sheet->sheetHeader = &header;
  sheet->saveOk = 1;
  record.sheetState = sheet;
  WvStatus status = sheet->CreatePropertySheet();
  record.sheetState = nullptr;
  ramFree(sheet);
  if (status == 0) return TRUE;
  // Not ODBC_ERROR_REQUEST_FAILED for these: iODBC's administrator shows every posted
  // error in its error box except those of that code, and the user must learn why.
  const winui::DesktopDisplayOutcome desktop = winui::lastDesktopDisplayOutcome();
  if (!desktop.failure.empty()) {
    // The window could not be shown, or its display went away while it was open (the
    // sheet was then cancelled: only what an Apply Now wrote stays).
    outcome->errorCode = ODBC_ERROR_GENERAL_ERR;
    const std::string name = record.dsnName ? record.dsnName : "";
    if (!desktop.lostWhileOpen)
      outcome->message = "The setup sheet cannot be shown: " + desktop.failure;
    else if (sheetFileAsFound(&record))
      outcome->message = "The setup sheet was closed: " + desktop.failure + "; nothing was saved";
    else if (sheetUserApplied())
      outcome->message = "The setup sheet was closed: " + desktop.failure + "; the changes applied to '" + name +
                         "' before stay";
    else
      outcome->message = "The setup sheet was closed: " + desktop.failure + "; the values written to '" + name +
                         "' before stay";
  } else if (!desktop.chosen && !winui::currentDisplay()) {
    outcome->errorCode = ODBC_ERROR_GENERAL_ERR;
    outcome->message = std::string("The setup sheet cannot be shown: ") + winui::displayUnavailableReason();
  } else if (!resourceModule) {
    outcome->errorCode = ODBC_ERROR_GENERAL_ERR;
    outcome->message = "The setup sheet cannot be shown: its resource file hyvsetupR.rsc was not found";
  } else if (const SheetPage* page = pageWithoutTemplate(pages, 4)) {
    char file[MAX_PATH];
    file[0] = '\0';
    GetModuleFileNameA(resourceModule, file, sizeof file);
    outcome->errorCode = ODBC_ERROR_REQUEST_FAILED;
    std::string title = page->title[0] != '\0' ? std::string(" (the ") + page->title + " page)" : "";
    outcome->message = "The setup sheet cannot be shown: dialog " + std::to_string(page->templateId) + title +
                       " is missing from " + file;
  } else {
    // Say what the file holds now: the data source as the sheet found it (the writes
    // of Test Connect and Bind Packages were undone), or changes that stay — an Apply
    // Now's, or writes that could not be undone — which the caller must not report as
    // nothing having happened.
    outcome->errorCode = ODBC_ERROR_USER_CANCELED;
    const std::string name = record.dsnName ? record.dsnName : "";
    if (sheetFileAsFound(&record)) {
      outcome->message = sheetCancelledText;
      outcome->requestOutcome = hyvRequestCancelled;
    } else if (sheetUserApplied()) {
      outcome->message = std::string(sheetCancelledAfterApplyText) + " '" + name + "'; those changes stay";
      outcome->requestOutcome = hyvRequestCancelledAfterApply;
    } else {
      outcome->message = std::string(sheetCancelledKeptText) + " '" + name + "'; those values stay";
      outcome->requestOutcome = hyvRequestCancelledKept;
    }
  }
  return FALSE;
}

// Releases the resource library however the request ends. Declared behind the record,
// so that the library goes before the record does.
struct ResourceLibraryRelease {
  ~ResourceLibraryRelease() {
    resourcesPending = false;
    bosFreeResourceDLL(&resourceModule, &resourceLoadState);
  }
};

BOOL configDataSource(HWND hwndParent, WORD request, LPCSTR driver, LPCSTR attributes) {
  // Only add, configure and remove are ours; any other code (unixODBC passes 7,
  // ODBC_REMOVE_DEFAULT_DSN, straight through) would otherwise write a data source
  // nobody asked for.
  if (request != ODBC_ADD_DSN && request != ODBC_CONFIG_DSN && request != ODBC_REMOVE_DSN) {
    postInstallerError(ODBC_ERROR_INVALID_REQUEST_TYPE, "Unsupported request type");
    return FALSE;
  }

  // The installer's configuration mode as this request was called with it, recorded
  // before any installer call can change it or block on it.
  InstallerRequest installerRequest;
  if (!installerRequest.ok()) {
    postInstallerError(installerRequest.error().code, installerRequest.error().message);
    return FALSE;
  }
  BOOL result = FALSE;
  SheetOutcome outcome;
  {
    profileFileName = "ODBC.INI";
    DSNInfoStruct record(hwndParent, request, driver, attributes, setupInfoTable, setupInfoCount);
    ResourceLibraryRelease releaseResources;
    resourcesPending = true;  // loaded by the first that needs it
    uint16_t showDialog = 0;
    if (record.config(&showDialog) != 0) result = showDialog == 0 ? TRUE : runSheet(record, &outcome);
  }
  if (outcome.errorCode) {
    postInstallerError(outcome.errorCode, outcome.message.c_str());
    noteRequestOutcome(outcome.requestOutcome);
  }
  return result;
}

}  // namespace

extern "C" HYV_API BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD request, LPCSTR driver,
                                          LPCSTR attributes) {
  // The installer that called is the one to work with, however it was loaded.
  installerNoteCaller(__builtin_return_address(0));
  beginRequestOutcome();
  BOOL result = FALSE;
  try {
    result = configDataSource(hwndParent, request, driver, attributes);
  } catch (...) {
    // A failed C++ allocation must not unwind into the installer, which would abort the
    // program that called it.
    postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; the request was not carried out");
  }
  endRequestOutcome(result != FALSE);
  return result;
}
