// The process-wide variables of the setup library, the deferred load of a call's
// resource library, and the module entry that sets the module handle.
#include "common/setup_globals.h"

#include "kqutl16/files.h"
#include "winui/windows.h"

HINSTANCE moduleHandle = nullptr;
HINSTANCE resourceModule = nullptr;
DWORD resourceLoadState = 0;
bool resourcesPending = false;

void useCallResources() {
  if (!resourcesPending) return;
  resourcesPending = false;
  bosLoadResourceDLL(moduleHandle, 1, &resourceModule, &resourceLoadState);
}
const char* profileFileName = "ODBC.INI";
char sharedDsnName[256] = "";

BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == 1) moduleHandle = module;
  return TRUE;
}
