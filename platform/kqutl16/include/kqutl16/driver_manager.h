// The ODBC 3 driver-manager functions of the connection test, behind one narrow table.
//
// Bound when first used. The driver manager is the one that belongs to the bound installer:
// the library that holds the installer's functions (found with dladdr) names it, so that
// libiodbcinst pairs with libiodbc and libodbcinst with the libodbc of the same directory,
// even when the program loaded them privately (iODBC's administrator does). When that
// library cannot be opened, each symbol is looked up in the process, else in unixODBC's
// driver manager loaded by its soname. A function that cannot be bound fails as the
// driver manager would (SQL_ERROR), so a missing driver manager never crashes the caller,
// and driverManagerLoadError says why it is missing. In the test variant of the library
// (HYV_TEST_HOOKS) tests may put a table of their own in place.
//
// Thread-safe: binding happens once; replacing the table is for tests.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <cstddef>

#include "kqutl16/export.h"

struct DriverManagerApi {
  SQLRETURN (*SQLAllocHandle)(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
  SQLRETURN (*SQLSetEnvAttr)(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
  SQLRETURN (*SQLDriverConnect)(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion);
  SQLRETURN (*SQLDisconnect)(SQLHDBC dbc);
  SQLRETURN (*SQLFreeHandle)(SQLSMALLINT type, SQLHANDLE handle);
  SQLRETURN (*SQLGetDiagRec)(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                             SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT messageMax,
                             SQLSMALLINT* messageLength);
  // Last, so that tables written without it leave it null: callers check before use.
  SQLRETURN (*SQLSetConnectAttr)(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
};

KQ_API const DriverManagerApi& driverManager();
// The file of the bound driver manager's library, "" when none was bound (false when it
// does not fit in size bytes).
KQ_API bool driverManagerLibraryFile(char* out, size_t size);
// Why no driver manager could be bound (the loader's message), or null when one is bound.
// Points into storage that lives until the next binding.
KQ_API const char* driverManagerLoadError();
// The driver manager's library that belongs to the installer library file installerFile
// (libiodbcinst.so.2 -> libiodbc.so.2, libodbcinst.so.2 -> libodbc.so.2, in the same
// directory). False when the installer's file name is not one of these.
KQ_API bool driverManagerForInstaller(const char* installerFile, char* out, size_t size);
KQ_API const DriverManagerApi& driverManagerBound();
// Binds the table to the driver manager file (a path or a soname) and to nothing else:
// the connection test's helper process binds the driver manager its parent chose. A
// file that does not load leaves every function failing; driverManagerLoadError says why.
KQ_API void driverManagerBindTo(const char* file);

#ifdef HYV_TEST_HOOKS
// --- Test hooks (the test variant of the library only), as for the installer table ----
// Rebinding with searchProcess false tries soname only (null: unixODBC's libodbc.so.2);
// with true, the installer's own driver manager first, then the process, then soname.
KQ_API void driverManagerReplace(const DriverManagerApi* api);
KQ_API void driverManagerRebind(bool searchProcess, const char* soname);
#endif  // HYV_TEST_HOOKS
