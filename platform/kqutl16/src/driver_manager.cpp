// The driver-manager table: each function is looked up in the process, else in unixODBC's
// libodbc loaded by its soname; what cannot be found is a stub that fails with SQL_ERROR.
// The library is not linked against any driver manager.
#include "kqutl16/driver_manager.h"

#include <atomic>
#include <mutex>
#include <type_traits>

#include "symbol_finder.h"

namespace {

static_assert(std::is_same_v<decltype(&::SQLAllocHandle), decltype(DriverManagerApi::SQLAllocHandle)>);
static_assert(std::is_same_v<decltype(&::SQLSetEnvAttr), decltype(DriverManagerApi::SQLSetEnvAttr)>);
static_assert(std::is_same_v<decltype(&::SQLDriverConnect), decltype(DriverManagerApi::SQLDriverConnect)>);
static_assert(std::is_same_v<decltype(&::SQLDisconnect), decltype(DriverManagerApi::SQLDisconnect)>);
static_assert(std::is_same_v<decltype(&::SQLFreeHandle), decltype(DriverManagerApi::SQLFreeHandle)>);
static_assert(std::is_same_v<decltype(&::SQLGetDiagRec), decltype(DriverManagerApi::SQLGetDiagRec)>);

constexpr const char* kUnixOdbcDriverManager = "libodbc.so.2";

SQLRETURN failAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE* output) {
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
SQLRETURN failGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                         SQLSMALLINT*) {
  return SQL_NO_DATA;
}

constexpr DriverManagerApi kFailingTable = {failAllocHandle, failSetEnvAttr, failDriverConnect,
                                            failDisconnect,  failFreeHandle, failGetDiagRec};

DriverManagerApi boundTable = kFailingTable;
std::once_flag firstBinding;
std::atomic<const DriverManagerApi*> replacement{nullptr};

void bindTable(bool searchProcess, const char* soname) {
  DriverManagerApi table = kFailingTable;
  kqutl16::SymbolFinder finder(searchProcess, soname ? soname : kUnixOdbcDriverManager);
  finder.bind(table.SQLAllocHandle, "SQLAllocHandle", failAllocHandle);
  finder.bind(table.SQLSetEnvAttr, "SQLSetEnvAttr", failSetEnvAttr);
  finder.bind(table.SQLDriverConnect, "SQLDriverConnect", failDriverConnect);
  finder.bind(table.SQLDisconnect, "SQLDisconnect", failDisconnect);
  finder.bind(table.SQLFreeHandle, "SQLFreeHandle", failFreeHandle);
  finder.bind(table.SQLGetDiagRec, "SQLGetDiagRec", failGetDiagRec);
  boundTable = table;
}

}  // namespace

const DriverManagerApi& driverManagerBound() {
  std::call_once(firstBinding, [] { bindTable(true, nullptr); });
  return boundTable;
}

const DriverManagerApi& driverManager() {
  const DriverManagerApi* replaced = replacement.load(std::memory_order_acquire);
  return replaced ? *replaced : driverManagerBound();
}

void driverManagerReplace(const DriverManagerApi* api) { replacement.store(api, std::memory_order_release); }

void driverManagerRebind(bool searchProcess, const char* soname) {
  driverManagerBound();
  bindTable(searchProcess, soname);
}
