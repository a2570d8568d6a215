// The ODBC 3 driver-manager functions of the connection test, behind one narrow table.
//
// Bound when first used, like the installer table: each symbol is looked up in the process
// first, else in unixODBC's driver manager loaded by its soname. A function that cannot be
// bound fails as the driver manager would (SQL_ERROR), so a missing driver manager never
// crashes the caller. Tests may put a table of their own in place.
//
// Thread-safe: binding happens once; replacing the table is for tests.
#pragma once
#include <sql.h>
#include <sqlext.h>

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
};

KQ_API const DriverManagerApi& driverManager();
KQ_API const DriverManagerApi& driverManagerBound();
// Test hooks, as for the installer table.
KQ_API void driverManagerReplace(const DriverManagerApi* api);
KQ_API void driverManagerRebind(bool searchProcess, const char* soname);
