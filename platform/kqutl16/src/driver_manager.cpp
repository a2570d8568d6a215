// The driver-manager table: the driver manager of the bound installer's family and
// directory first; else each function is looked up in the process, else in unixODBC's
// libodbc loaded by its soname; what cannot be found is a stub that fails with SQL_ERROR.
// The library is not linked against any driver manager.
#include "kqutl16/driver_manager.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "kqutl16/installer_variant.h"
#include "symbol_finder.h"

namespace {

// The symbols are looked up by name and cast from void*, so the compiler cannot check them there;
// these asserts tie each member to the ODBC header's declaration instead. decltype does not
// evaluate its operand, so no link reference arises.
static_assert(std::is_same_v<decltype(&::SQLAllocHandle), decltype(DriverManagerApi::SQLAllocHandle)>);
static_assert(std::is_same_v<decltype(&::SQLSetEnvAttr), decltype(DriverManagerApi::SQLSetEnvAttr)>);
static_assert(std::is_same_v<decltype(&::SQLDriverConnect), decltype(DriverManagerApi::SQLDriverConnect)>);
static_assert(std::is_same_v<decltype(&::SQLDisconnect), decltype(DriverManagerApi::SQLDisconnect)>);
static_assert(std::is_same_v<decltype(&::SQLFreeHandle), decltype(DriverManagerApi::SQLFreeHandle)>);
static_assert(std::is_same_v<decltype(&::SQLGetDiagRec), decltype(DriverManagerApi::SQLGetDiagRec)>);
static_assert(std::is_same_v<decltype(&::SQLSetConnectAttr), decltype(DriverManagerApi::SQLSetConnectAttr)>);

constexpr const char* kUnixOdbcDriverManager = "libodbc.so.2";

SQLRETURN failAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE* output) {
  // Leaves a defined null handle for a caller that goes on to free or test it.
  if (output) *output = SQL_NULL_HANDLE;
  return SQL_ERROR;
}
SQLRETURN failSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN failDriverConnect(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                            SQLUSMALLINT) {
  return SQL_ERROR;
}
SQLRETURN failDisconnect(SQLHDBC) { return SQL_ERROR; }
SQLRETURN failFreeHandle(SQLSMALLINT, SQLHANDLE) { return SQL_ERROR; }
// SQL_NO_DATA instead of SQL_ERROR: a loop that reads diagnostic records until there are no more
// ends at its first call.
SQLRETURN failGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                         SQLSMALLINT*) {
  return SQL_NO_DATA;
}
SQLRETURN failSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_ERROR; }

// The stub addresses double as the "not found" mark: complete() and bindTable compare slots
// against them.
constexpr DriverManagerApi kFailingTable = {failAllocHandle, failSetEnvAttr, failDriverConnect, failDisconnect,
                                            failFreeHandle,  failGetDiagRec, failSetConnectAttr};

// Written by bindTable only. driverManagerBound returns a reference to boundTable, so a later
// binding shows through references already held.
DriverManagerApi boundTable = kFailingTable;
std::string boundFile;
std::string loadError;
std::once_flag firstBinding;
#ifdef HYV_TEST_HOOKS
std::atomic<const DriverManagerApi*> replacement{nullptr};
#endif

// Finder is LibraryFinder or SymbolFinder; either needs a bind(slot, name, stub).
template <typename Finder>
void bindAll(Finder& finder, DriverManagerApi& table) {
  finder.bind(table.SQLAllocHandle, "SQLAllocHandle", failAllocHandle);
  finder.bind(table.SQLSetEnvAttr, "SQLSetEnvAttr", failSetEnvAttr);
  finder.bind(table.SQLDriverConnect, "SQLDriverConnect", failDriverConnect);
  finder.bind(table.SQLDisconnect, "SQLDisconnect", failDisconnect);
  finder.bind(table.SQLFreeHandle, "SQLFreeHandle", failFreeHandle);
  finder.bind(table.SQLGetDiagRec, "SQLGetDiagRec", failGetDiagRec);
  finder.bind(table.SQLSetConnectAttr, "SQLSetConnectAttr", failSetConnectAttr);
}

// SQLSetConnectAttr is not asked for: a driver manager without it is still accepted, and that slot
// keeps its failing stub.
bool complete(const DriverManagerApi& table) {
  return table.SQLAllocHandle != failAllocHandle && table.SQLSetEnvAttr != failSetEnvAttr &&
         table.SQLDriverConnect != failDriverConnect && table.SQLDisconnect != failDisconnect &&
         table.SQLFreeHandle != failFreeHandle && table.SQLGetDiagRec != failGetDiagRec;
}

// Binds from one opened library only.
struct LibraryFinder {
  void* library;
  template <typename Function>
  void bind(Function*& slot, const char* name, Function* stub) {
    void* symbol = dlsym(library, name);
    slot = symbol ? reinterpret_cast<Function*>(symbol) : stub;
  }
};

// Path of the loaded file that contains the function, however it was found; empty when dladdr
// cannot tell.
std::string fileOf(void* function) {
  Dl_info info{};
  return dladdr(function, &info) && info.dli_fname ? std::string(info.dli_fname) : std::string();
}

// The installer's own driver manager, opened by its path. True when every function was
// found there.
bool bindInstallersDriverManager(DriverManagerApi& table, std::string* error) {
  char installerFile[4096];
  char managerFile[4096];
  // These two returns leave *error empty, as no library was tried; bindTable then reports the
  // fallback's reason alone.
  if (!installerLibraryFile(installerFile, sizeof(installerFile)) || !installerFile[0]) return false;
  if (!driverManagerForInstaller(installerFile, managerFile, sizeof(managerFile))) return false;
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps this
  // library's names from serving other libraries' lookups, where two driver managers would share
  // the same names.
  void* library = dlopen(managerFile, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    *error = why ? why : managerFile;
    return false;
  }
  // Filled aside and copied only once complete, so the caller's table keeps its stubs when this
  // library is rejected.
  DriverManagerApi found = kFailingTable;
  LibraryFinder finder{library};
  bindAll(finder, found);
  if (!complete(found)) {
    *error = std::string(managerFile) + " lacks functions of the ODBC 3 driver manager";
    return false;  // the handle stays open: harmless, and a later binding may reuse it
  }
  table = found;
  return true;
}

// searchProcess also decides whether the installer's driver manager is tried; with false only
// soname counts. A null soname means the unixODBC default.
void bindTable(bool searchProcess, const char* soname) {
  DriverManagerApi table = kFailingTable;
  std::string error;
  bool bound = searchProcess && bindInstallersDriverManager(table, &error);
  if (!bound) {
    kqutl16::SymbolFinder finder(searchProcess, soname ? soname : kUnixOdbcDriverManager);
    bindAll(finder, table);
  }
  boundTable = table;
  // SQLAllocHandle stands for the whole table here; when it is a stub, the file name is empty.
  boundFile = table.SQLAllocHandle != failAllocHandle ? fileOf(reinterpret_cast<void*>(table.SQLAllocHandle)) : "";
  // A complete fallback also drops the reason the installer's driver manager failed; that reason
  // is reported only when both attempts fall short.
  if (complete(table)) {
    loadError.clear();
  } else {
    dlerror();
    // Opened again just to learn the reason: dlerror's text if it does not load, otherwise
    // functions are lacking. An earlier installer error goes in front, separated by "; ".
    void* probe = dlopen(soname ? soname : kUnixOdbcDriverManager, RTLD_NOW | RTLD_LOCAL);
    const char* why = probe ? nullptr : dlerror();
    if (!error.empty()) error += "; ";
    error += why ? why : std::string(soname ? soname : kUnixOdbcDriverManager) + " lacks driver-manager functions";
    loadError = error;
  }
}

}  // namespace

// Keeps the directory and swaps the file name: "/opt/uo/lib/libodbcinst.so.2.0.0" gives
// "/opt/uo/lib/libodbc.so.2". A bare name gives a bare name. Once the arguments pass the check, a
// false result leaves out empty.
bool driverManagerForInstaller(const char* installerFile, char* out, size_t size) {
  if (!installerFile || !out || size == 0) return false;
  out[0] = '\0';
  std::string path = installerFile;
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const char* manager = nullptr;
  // rfind from position 0 can match only at the start, so this is a prefix test and any version
  // suffix passes.
  if (name.rfind("libiodbcinst.so", 0) == 0) manager = "libiodbc.so.2";
  else if (name.rfind("libodbcinst.so", 0) == 0) manager = "libodbc.so.2";
  if (!manager) return false;
  std::string result = directory + manager;
  // Equal size is refused too, since the NUL needs a byte; a path is never cut.
  if (result.size() >= size) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

const DriverManagerApi& driverManagerBound() {
  // Threads that arrive during the first binding wait here until the table is filled.
  std::call_once(firstBinding, [] { bindTable(true, nullptr); });
  return boundTable;
}

const DriverManagerApi& driverManager() {
#ifdef HYV_TEST_HOOKS
  // Pairs with the release store in driverManagerReplace, so the table's contents are visible
  // along with its pointer. A replacement is used without triggering a binding.
  const DriverManagerApi* replaced = replacement.load(std::memory_order_acquire);
  if (replaced) return *replaced;
#endif
  return driverManagerBound();
}

// Describes the bound table even while a test replacement is active. True with an empty text means
// that SQLAllocHandle was not found.
bool driverManagerLibraryFile(char* out, size_t size) {
  if (!out || size == 0) return false;
  driverManagerBound();
  out[0] = '\0';
  if (boundFile.size() >= size) return false;
  std::memcpy(out, boundFile.c_str(), boundFile.size() + 1);
  return true;
}

// The pointer refers to loadError's own storage, so it holds only until the next binding.
const char* driverManagerLoadError() {
  driverManagerBound();
  return loadError.empty() ? nullptr : loadError.c_str();
}

void driverManagerBindTo(const char* file) {
  // The first binding must have happened, or it would later overwrite this one.
  driverManagerBound();
  bindTable(false, file);
}

#ifdef HYV_TEST_HOOKS
// Only the pointer is kept: the table must outlive its use. Null returns to the bound table.
void driverManagerReplace(const DriverManagerApi* api) { replacement.store(api, std::memory_order_release); }

void driverManagerRebind(bool searchProcess, const char* soname) {
  driverManagerBound();
  bindTable(searchProcess, soname);
}
#endif  // HYV_TEST_HOOKS
