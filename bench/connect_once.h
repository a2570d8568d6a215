// One connection test's driver-manager calls through a table (the bound driver
// manager, or a hyvsetup-connect helper session): allocate an environment and a
// connection, connect without prompting, disconnect, free. Returns the connect's code.
#pragma once
#include <string>

#include "kqutl16/driver_manager.h"

namespace hyvbench {

inline SQLRETURN connectOnce(const DriverManagerApi& dm, std::string connection) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
  dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                                     static_cast<SQLSMALLINT>(connection.size()), nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT);
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) dm.SQLDisconnect(dbc);
  dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rc;
}

}  // namespace hyvbench
