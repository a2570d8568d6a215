// The installer table: each function is looked up in the process (the installer that
// loaded us), else in unixODBC's libodbcinst loaded by its soname; what cannot be found
// is a stub that fails as the installer reports failure. The library is not linked
// against any installer.
#include "kqutl16/installer.h"

#include "installer_adapt.h"
#include "symbol_finder.h"

#include <dlfcn.h>
#include <odbcinst.h>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace {

// The table's types must be the installer's own prototypes.
static_assert(std::is_same_v<decltype(&::SQLValidDSN), decltype(InstallerApi::SQLValidDSN)>);
static_assert(std::is_same_v<decltype(&::SQLRemoveDSNFromIni),
                             decltype(InstallerApi::SQLRemoveDSNFromIni)>);
static_assert(std::is_same_v<decltype(&::SQLWriteDSNToIni), decltype(InstallerApi::SQLWriteDSNToIni)>);
static_assert(std::is_same_v<decltype(&::SQLWritePrivateProfileString),
                             decltype(InstallerApi::SQLWritePrivateProfileString)>);
static_assert(std::is_same_v<decltype(&::SQLGetPrivateProfileString),
                             decltype(InstallerApi::SQLGetPrivateProfileString)>);
static_assert(std::is_same_v<decltype(&::SQLGetTranslator), decltype(InstallerApi::SQLGetTranslator)>);
static_assert(std::is_same_v<decltype(&::SQLPostInstallerError),
                             decltype(InstallerApi::SQLPostInstallerError)>);
static_assert(std::is_same_v<decltype(&::SQLGetConfigMode), decltype(InstallerApi::SQLGetConfigMode)>);

constexpr const char* kUnixOdbcInstaller = "libodbcinst.so.2";

// --- Stubs for functions that could not be bound ------------------------------------
constexpr BOOL kInstallerFalse = 0;
BOOL failValidDSN(LPCSTR) { return kInstallerFalse; }
BOOL failRemoveDSNFromIni(LPCSTR) { return kInstallerFalse; }
BOOL failWriteDSNToIni(LPCSTR, LPCSTR) { return kInstallerFalse; }
BOOL failWritePrivateProfileString(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return kInstallerFalse; }
int failGetPrivateProfileString(LPCSTR, LPCSTR, LPCSTR, LPSTR out, int outSize, LPCSTR) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  return -1;
}
BOOL failGetTranslator(HWND, LPSTR, WORD, WORD*, LPSTR, WORD, WORD*, DWORD*) { return kInstallerFalse; }
RETCODE failPostInstallerError(DWORD, LPCSTR) { return SQL_ERROR; }
BOOL failGetConfigMode(UWORD*) { return kInstallerFalse; }
BOOL failUserIni(char* path, BOOL) {
  path[0] = '\0';
  return kInstallerFalse;
}
BOOL failSystemIni(char* path, BOOL) {
  path[0] = '\0';
  return kInstallerFalse;
}
// Every unixODBC profile write clears the read cache when it succeeds; removing a
// section from /dev/null succeeds and writes nothing anywhere.
void clearCacheByEmptyWrite() { installer().SQLWritePrivateProfileString("ODBC", nullptr, nullptr, "/dev/null"); }

constexpr InstallerApi kFailingTable = {
    failValidDSN,          failRemoveDSNFromIni,        failWriteDSNToIni,
    failWritePrivateProfileString, failGetPrivateProfileString, failGetTranslator,
    failPostInstallerError, failGetConfigMode, failUserIni, failSystemIni, clearCacheByEmptyWrite,
};

InstallerApi boundTable = kFailingTable;
std::once_flag firstBinding;
std::atomic<const InstallerApi*> replacement{nullptr};

void bindTable(bool searchProcess, const char* soname) {
  InstallerApi table = kFailingTable;
  kqutl16::SymbolFinder finder(searchProcess, soname ? soname : kUnixOdbcInstaller);
  finder.bind(table.SQLValidDSN, "SQLValidDSN", failValidDSN);
  finder.bind(table.SQLRemoveDSNFromIni, "SQLRemoveDSNFromIni", failRemoveDSNFromIni);
  finder.bind(table.SQLWriteDSNToIni, "SQLWriteDSNToIni", failWriteDSNToIni);
  finder.bind(table.SQLWritePrivateProfileString, "SQLWritePrivateProfileString",
              failWritePrivateProfileString);
  finder.bind(table.SQLGetPrivateProfileString, "SQLGetPrivateProfileString",
              failGetPrivateProfileString);
  finder.bind(table.SQLGetTranslator, "SQLGetTranslator", failGetTranslator);
  finder.bind(table.SQLPostInstallerError, "SQLPostInstallerError", failPostInstallerError);
  finder.bind(table.SQLGetConfigMode, "SQLGetConfigMode", failGetConfigMode);
  finder.bind(table._odbcinst_UserINI, "_odbcinst_UserINI", failUserIni);
  finder.bind(table._odbcinst_SystemINI, "_odbcinst_SystemINI", failSystemIni);
  finder.bind(table.clearIniCache, "__clear_ini_cache", clearCacheByEmptyWrite);
  kqutl16::adaptInstallerTable(table);
  boundTable = table;
}

}  // namespace

const InstallerApi& installerBound() {
  std::call_once(firstBinding, [] { bindTable(true, nullptr); });
  return boundTable;
}

const InstallerApi& installer() {
  const InstallerApi* replaced = replacement.load(std::memory_order_acquire);
  return replaced ? *replaced : installerBound();
}

void installerReplace(const InstallerApi* api) {
  replacement.store(api, std::memory_order_release);
}

void installerRebind(bool searchProcess, const char* soname) {
  // The first binding must have happened, or it would later overwrite this one.
  installerBound();
  bindTable(searchProcess, soname);
}
