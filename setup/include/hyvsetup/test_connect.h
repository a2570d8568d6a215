// TestConnect: one connection test of a record's values through the ODBC driver manager.
//
// It builds a connection string from the record in memory (not the profile), connects to
// the driver named in the record with SQL_DRIVER_COMPLETE, and disconnects at once;
// diagnostics are shown one message box per record. A TestConnect lives for one test, on
// the sheet's thread; the ODBC handles exist only inside one testConnect call.
#pragma once
#include <sql.h>

#include <cstdint>

#include "hyvsetup/dsn_info.h"
#include "hyvsetup/export.h"

// The login timeout, in seconds, that every connection test sets on its connection
// (SQL_ATTR_LOGIN_TIMEOUT): the environment variable HYV_LOGIN_TIMEOUT when it holds a
// number (0: the driver's own, possibly none), else 15.
inline constexpr unsigned long kDefaultLoginTimeout = 15;
HYV_API unsigned long testConnectLoginTimeout();

class HYV_API TestConnect {
 public:
  enum : uint32_t {
    testCancelled = 0x01,  // the last connect ended neither in success nor in an error
    shortKeywords = 0x02,  // name the values by their short keywords
  };

  explicit TestConnect(DSNInfoStruct* record);
  ~TestConnect();
  TestConnect(const TestConnect&) = delete;
  TestConnect& operator=(const TestConnect&) = delete;

  // Builds connectString from the record. 0 on success; 1 when it cannot be allocated.
  WvStatus buildAttrStr();
  // Allocates the handles and selects ODBC 3. 1 on success; 0 after showing the errors.
  unsigned int testInit();
  // The whole test: 1 when the connection was made and closed again; 0 otherwise.
  unsigned int testConnect();
  // Frees the handles. 1 on success; 0 after showing the errors.
  unsigned int testTerm();
  // Shows the diagnostic records of the current handle, one message box each.
  void testError();

  DSNInfoStruct* dsnInfo;
  HWND hwnd;
  SQLHENV henv;
  SQLHDBC hdbc;
  char* connectString;
  uint32_t testFlags;

 private:
  unsigned int connectWithHelperIfNeeded();
};
