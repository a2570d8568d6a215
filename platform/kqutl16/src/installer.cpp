// The installer table, bound to the installer that loaded us: the installer library that
// holds the caller of ConfigDSN when one is known (installerNoteCaller), else the
// functions in the process's global scope, else an installer library loaded in the
// process (found in its list of loaded objects: a program may have loaded it with
// RTLD_LOCAL), and only when the process has loaded none, unixODBC's libodbcinst by its
// soname. What cannot be found is a stub that fails as the installer reports failure.
// The library is not linked against any installer.
#include "kqutl16/installer.h"

#include "installer_adapt.h"
#include "symbol_finder.h"

#include <dlfcn.h>
#include <link.h>
#include <odbcinst.h>

#include <limits.h>

#include <cstring>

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
#ifdef HYV_TEST_HOOKS
std::atomic<const InstallerApi*> replacement{nullptr};
#endif

// True for the file of an installer library (libodbcinst.so*, libiodbcinst.so*).
bool isInstallerFile(const char* file) {
  if (!file) return false;
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  return std::strncmp(name, "libodbcinst.so", 14) == 0 || std::strncmp(name, "libiodbcinst.so", 15) == 0;
}

// Library files are kept in fixed buffers: binding allocates nothing, so it cannot
// fail for lack of memory and throws nothing.
struct LibraryFile {
  char path[PATH_MAX] = "";
  bool empty() const { return path[0] == '\0'; }
  void set(const char* file) {
    path[0] = '\0';
    if (file && std::strlen(file) < sizeof(path)) std::strcpy(path, file);
  }
};

// The installer library that holds address, or an empty one.
LibraryFile installerHolding(const void* address) {
  LibraryFile file;
  Dl_info info{};
  if (address && dladdr(address, &info) != 0 && isInstallerFile(info.dli_fname)) file.set(info.dli_fname);
  return file;
}

// The first installer library among the objects the process has loaded, or an empty one.
LibraryFile loadedInstaller() {
  LibraryFile found;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        if (!isInstallerFile(object->dlpi_name)) return 0;
        static_cast<LibraryFile*>(data)->set(object->dlpi_name);
        return 1;
      },
      &found);
  return found;
}

// A handle of a library that is loaded already (never loads one), or null.
void* handleOfLoaded(const LibraryFile& file) {
  return file.empty() ? nullptr : dlopen(file.path, RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
}

std::mutex bindingMutex;
LibraryFile boundFile;  // the installer library the table was bound to; empty for none

void bindTable(bool searchProcess, const char* soname, const void* caller = nullptr) {
  std::lock_guard<std::mutex> hold(bindingMutex);
  InstallerApi table = kFailingTable;
  // The caller's installer, else the global scope, else a loaded installer, else the soname.
  void* library = nullptr;
  LibraryFile file;
  if (searchProcess) {
    file = installerHolding(caller);
    if (file.empty() && !dlsym(RTLD_DEFAULT, "SQLValidDSN")) file = loadedInstaller();
    library = handleOfLoaded(file);
  }
  kqutl16::SymbolFinder finder = library ? kqutl16::SymbolFinder(library)
                                         : kqutl16::SymbolFinder(searchProcess, soname ? soname : kUnixOdbcInstaller);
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
  Dl_info info{};
  boundFile.set(table.SQLValidDSN != failValidDSN && dladdr(reinterpret_cast<void*>(table.SQLValidDSN), &info)
                    ? info.dli_fname
                    : nullptr);
  kqutl16::adaptInstallerTable(table);
  boundTable = table;
}

}  // namespace

const InstallerApi& installerBound() {
  std::call_once(firstBinding, [] { bindTable(true, nullptr); });
  return boundTable;
}

const InstallerApi& installer() {
#ifdef HYV_TEST_HOOKS
  const InstallerApi* replaced = replacement.load(std::memory_order_acquire);
  if (replaced) return *replaced;
#endif
  return installerBound();
}

void installerNoteCaller(const void* address) {
  const LibraryFile file = installerHolding(address);
  bool first = false;
  std::call_once(firstBinding, [&] {
    first = true;
    bindTable(true, nullptr, address);
  });
  if (first || file.empty()) return;
  bool other;
  {
    std::lock_guard<std::mutex> hold(bindingMutex);
    other = std::strcmp(file.path, boundFile.path) != 0;
  }
  if (other) bindTable(true, nullptr, address);
}

#ifdef HYV_TEST_HOOKS
void installerReplace(const InstallerApi* api) {
  replacement.store(api, std::memory_order_release);
}

void installerRebind(bool searchProcess, const char* soname) {
  // The first binding must have happened, or it would later overwrite this one.
  installerBound();
  bindTable(searchProcess, soname);
}
#endif  // HYV_TEST_HOOKS
