// ConfigDSN, the setup library's entry point, the module entry and the process-wide
// variables.
#include <odbcinst.h>

#include "common/installer_error.h"
#include "driver/setup_globals.h"
#include "hyvsetup/dsn_info.h"
#include "hyvsetup/export.h"
#include "kqutl16/files.h"
#include "winui/windows.h"

HINSTANCE moduleHandle = nullptr;
HINSTANCE resourceModule = nullptr;
DWORD resourceLoadState = 0;
const char* profileFileName = "ODBC.INI";

BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == 1) moduleHandle = module;
  return TRUE;
}

extern "C" HYV_API BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD request, LPCSTR driver,
                                          LPCSTR attributes);

// The shared object's load is the process attach: the module handle is the loaded
// object that holds this very function.
__attribute__((constructor)) static void attachModule() {
  DllMain(winuiModuleFromAddress(reinterpret_cast<const void*>(&ConfigDSN)), 1, nullptr);
}

extern "C" HYV_API BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD request, LPCSTR driver,
                                          LPCSTR attributes) {
  // Only add, configure and remove are ours; any other code (unixODBC passes 7,
  // ODBC_REMOVE_DEFAULT_DSN, straight through) would otherwise write a data source
  // nobody asked for.
  if (request != ODBC_ADD_DSN && request != ODBC_CONFIG_DSN && request != ODBC_REMOVE_DSN) {
    postInstallerError(ODBC_ERROR_INVALID_REQUEST_TYPE, "Unsupported request type");
    return FALSE;
  }

  bosLoadResourceDLL(moduleHandle, 1, &resourceModule, &resourceLoadState);
  profileFileName = "ODBC.INI";

  BOOL result = FALSE;
  bool sheetUnavailable = false;
  {
    DSNInfoStruct record(hwndParent, request, driver, attributes, setupInfoTable, setupInfoCount);
    uint16_t showDialog = 0;
    if (record.config(&showDialog) != 0) {
      if (showDialog == 0) {
        result = TRUE;
      } else {
        sheetUnavailable = true;
      }
    }
    bosFreeResourceDLL(&resourceModule, &resourceLoadState);
  }
  if (sheetUnavailable)
    postInstallerError(ODBC_ERROR_REQUEST_FAILED,
                       "The interactive setup sheet is not available in this build; "
                       "run the request without a window");
  return result;
}
