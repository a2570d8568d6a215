// Which ODBC installer the installer table is bound to, and the configuration mode of the
// ConfigDSN request that is running.
//
// Three installers load setup libraries on Linux, and each needs its own care:
// - unixODBC up to 2.3.12: the table as bound; the mode is the installer's.
// - unixODBC 2.3.13 and later (recognised by their export __SQLGetPrivateProfileStringNL)
//   hold a non-recursive configuration lock across the whole ConfigDSN call, and most
//   installer calls take the same lock, so the first of them deadlocks the request.
//   Inside a request the table therefore reads through that lock-free export, writes the
//   file of the request's mode by its absolute path (which the installer writes without
//   the lock), and answers SQLGetConfigMode with the mode decided at the start of the
//   request without the lock (see installerRequestBegin).
// - iODBC resets the mode to "both" after its first installer call: the mode recorded at
//   the start of the request is set again before each mode-dependent call.
// Files are resolved the way the bound installer resolves them: unixODBC through its own
// _odbcinst_UserINI / _odbcinst_SystemINI; iODBC from ODBCINI (else ~/.odbc.ini) and
// SYSODBCINI (else /etc/odbc.ini).
//
// Thread-safety: the family is detected safely from any thread; a request (begin to end)
// belongs to the thread that runs ConfigDSN, one request at a time per process.
#pragma once
#include <sqltypes.h>

#include <cstddef>

#include "kqutl16/export.h"
#include "kqutl16/profile_store.h"

enum class InstallerFamily {
  missing,             // no installer could be bound
  unixOdbc,            // unixODBC up to 2.3.12
  unixOdbcConfigLock,  // unixODBC 2.3.13 and later: the configuration lock is held in ConfigDSN
  iodbc,               // iODBC
};

// The family of the installer that the bound table calls.
KQ_API InstallerFamily installerFamily();

// The file of the bound installer's library ("" when none is bound). False when it does
// not fit in size bytes.
KQ_API bool installerLibraryFile(char* out, size_t size);

// Starts and ends one ConfigDSN request: records the configuration mode the request was
// called with. Under unixODBC 2.3.13+ the mode has no lock-free reader, so it is decided
// without writing anything (ODBCSEARCH, which the installer obeys, is obeyed first): by
// which of the user's and the system's file the installer's lock-free reader opens for
// "ODBC.INI" (watched through inotify), else by a section only one of the files holds.
// False when the mode cannot be told (out of memory, nothing tells the files apart), with
// the reason in *error: the request must then fail rather than write a file it may not
// mean (installerRequestEnd is still to be called).
KQ_API bool installerRequestBegin(ProfileStoreError* error);
KQ_API void installerRequestEnd();
KQ_API bool installerInRequest();

// RAII form of a request.
class InstallerRequest {
 public:
  InstallerRequest() : ok_(installerRequestBegin(&error_)) {}
  ~InstallerRequest() { installerRequestEnd(); }
  bool ok() const { return ok_; }
  const ProfileStoreError& error() const { return error_; }
  InstallerRequest(const InstallerRequest&) = delete;
  InstallerRequest& operator=(const InstallerRequest&) = delete;

 private:
  ProfileStoreError error_;
  bool ok_;
};

// The path of the odbc.ini that "ODBC.INI" names in mode (both: the user's), as the
// bound installer resolves it. False (and "") when it cannot be resolved or does not fit.
KQ_API bool installerOdbcIniPath(UWORD mode, char* out, size_t size);

// The installer's lock-free profile reader (unixODBC 2.3.13+), or null.
using ProfileReader = int (*)(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int outSize,
                              LPCSTR file);
KQ_API ProfileReader installerLockFreeReader();
