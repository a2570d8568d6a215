// The ODBC installer functions the library uses, behind one narrow table.
//
// The table is bound when first used: each symbol is looked up in the process first
// (the installer that loaded us, unixODBC or iODBC), else in unixODBC's library loaded
// by its soname. A function that cannot be bound is replaced by one that fails the way
// the installer reports failure (FALSE, -1 or SQL_ERROR), so a missing installer never
// crashes the caller. In the test variant of the library (HYV_TEST_HOOKS) tests may put
// a table of their own in place (fault injection: the N-th installer call fails).
//
// Thread-safe: binding happens once (std::call_once); replacing the table is for tests
// and must not race with calls.
#pragma once
#include <sqltypes.h>

#include <cstddef>
#include "kqutl16/export.h"

struct InstallerApi {
  BOOL (*SQLValidDSN)(LPCSTR dsn);
  BOOL (*SQLRemoveDSNFromIni)(LPCSTR dsn);
  BOOL (*SQLWriteDSNToIni)(LPCSTR dsn, LPCSTR driver);
  BOOL (*SQLWritePrivateProfileString)(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
  int (*SQLGetPrivateProfileString)(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                    LPSTR out, int outSize, LPCSTR file);
  BOOL (*SQLGetTranslator)(HWND window, LPSTR name, WORD nameMax, WORD* nameOut, LPSTR path,
                           WORD pathMax, WORD* pathOut, DWORD* option);
  RETCODE (*SQLPostInstallerError)(DWORD code, LPCSTR message);
  BOOL (*SQLGetConfigMode)(UWORD* mode);
  // unixODBC's resolution of the file "ODBC.INI" means for user and for system data
  // sources (path: at least kInstallerPathSize bytes). Stubs return FALSE.
  BOOL (*_odbcinst_UserINI)(char* path, BOOL verify);
  BOOL (*_odbcinst_SystemINI)(char* path, BOOL verify);
  // Makes the installer forget its per-process read cache (unixODBC 2.3.13+ export
  // __clear_ini_cache). Where it is missing, an installer write that changes nothing
  // (a section removed from /dev/null) clears the cache the same way.
  void (*clearIniCache)();
};

// Size of the path buffers of _odbcinst_UserINI / _odbcinst_SystemINI (unixODBC fills
// up to ODBC_FILENAME_MAX + 1 bytes).
constexpr size_t kInstallerPathSize = 4352;

// The table in use (bound at first call).
KQ_API const InstallerApi& installer();

// The table as bound from the process / unixODBC (what installer() returns unless a
// test replaced it). Test wrappers call through this one.
KQ_API const InstallerApi& installerBound();

// Tells the binding which installer called: address is a return address into the caller
// of ConfigDSN. When a loaded installer library (libodbcinst, libiodbcinst) holds it,
// the table is bound to that library's functions, however the program loaded it (with
// RTLD_LOCAL its functions are not in the process's global scope); a table bound to
// another installer before is bound anew. Called at the start of a request, on its thread.
KQ_API void installerNoteCaller(const void* address);

#ifdef HYV_TEST_HOOKS
// --- Test hooks (the test variant of the library only) -------------------------------
// Puts a table in place of the bound one (null restores the bound table).
KQ_API void installerReplace(const InstallerApi* api);
// Binds the table anew. With searchProcess false the process is not searched, and
// soname (null: unixODBC's "libodbcinst.so.2") is the only place tried; a soname that
// does not load leaves every function failing.
KQ_API void installerRebind(bool searchProcess, const char* soname);

// While it lives, the installer cannot name its profile files (its _odbcinst_UserINI and
// _odbcinst_SystemINI fail), as with an installer that lacks those functions: what opens
// a profile access then gets the installer-backed one.
struct InstallerWithoutFileNames {
  InstallerApi table = installerBound();
  InstallerWithoutFileNames() {
    table._odbcinst_UserINI = noPath;
    table._odbcinst_SystemINI = noPath;
    installerReplace(&table);
  }
  ~InstallerWithoutFileNames() { installerReplace(nullptr); }
  InstallerWithoutFileNames(const InstallerWithoutFileNames&) = delete;
  InstallerWithoutFileNames& operator=(const InstallerWithoutFileNames&) = delete;
  static BOOL noPath(char* path, BOOL) {
    path[0] = '\0';
    return 0;
  }
};
#endif  // HYV_TEST_HOOKS
