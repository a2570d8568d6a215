/*
 * Collects an ODBC handle's diagnostic records by asking the driver manager for record 1, 2, 3 and
 * so on until a call fails or finds none.
 */
#include "diagnostic_records.h"

#include "kqutl16/driver_manager.h"

std::vector<Diagnostic> diagnosticRecords(SQLSMALLINT type, SQLHANDLE handle) {
  const DriverManagerApi& dm = driverManager();
  std::vector<Diagnostic> records;
  for (SQLSMALLINT number = 1;; ++number) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = dm.SQLGetDiagRec(type, handle, number, state, &native, message, sizeof message, &length);
    // SQL_SUCCESS_WITH_INFO means the message was cut to fit the buffer; such a record is still
    // kept.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    message[sizeof message - 1] = '\0';
    records.push_back(
        {number, reinterpret_cast<char*>(state), static_cast<long>(native), reinterpret_cast<char*>(message)});
  }
  return records;
}
