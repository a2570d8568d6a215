// Process-wide variables of the setup library. They serve one ConfigDSN call at a time
// on the caller's thread and are used without locks.
#pragma once
#include <cstdint>
#include <sqltypes.h>

extern HINSTANCE moduleHandle;       // this library's module, stored at load time
extern HINSTANCE resourceModule;     // the resource library of the current call
extern DWORD resourceLoadState;      // what bosLoadResourceDLL did, for bosFreeResourceDLL
// True while a call runs and has not loaded its resource library yet (ConfigDSN sets it).
extern bool resourcesPending;
// Loads the resource library of the current call when it is first needed (the sheet, a
// dialog, a text of its string table), so that a silent request, which needs none of
// it, never reads or parses the dialog templates. Does nothing outside a call.
void useCallResources();
extern const char* profileFileName;  // "ODBC.INI", the file name of profile reads
// The data-source name as last typed on the General page (copied when the page is left);
// the logon and bind code read the data source's entries under it.
extern char sharedDsnName[256];

// The module entry: stores the module handle on process attach (reason 1). TRUE always.
BOOL DllMain(HINSTANCE module, DWORD reason, void* reserved);
