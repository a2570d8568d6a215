// The diagnostic records of an ODBC handle, read through the driver manager's table
// (kqutl16/driver_manager.h). Used by `hyvsetup test` and by doctor's connection test.
// Plain data; each call reads the records afresh. One thread at a time per handle.
#pragma once
#include <sql.h>

#include <string>
#include <vector>

// One diagnostic record.
struct Diagnostic {
  int number = 0;  // the record's number on its handle
  std::string state;
  long native = 0;
  std::string message;
};

// Every diagnostic record of handle (of the given handle type), in order.
std::vector<Diagnostic> diagnosticRecords(SQLSMALLINT type, SQLHANDLE handle);
