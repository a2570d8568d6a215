// The connection test.
//
// A value is written into the connection string exactly as stored, except where the ODBC
// connection-string grammar needs braces: a value containing ';', '{' or '}', or beginning
// or ending with a blank, is enclosed in braces with '}' doubled, so that no value can add
// keywords of its own (a Description of "x;DRIVER=..." would otherwise name another
// driver to drivers that take the last occurrence).
#include "hyvsetup/test_connect.h"

#include <sqlext.h>

#include <cstring>

#include "kqutl16/driver_manager.h"
#include "kqutl16/object.h"
#include "kqutl16/ram.h"
#include "winui/winuser.h"

namespace {

bool needsBraces(const char* value) {
  size_t n = std::strlen(value);
  if (n == 0) return false;
  if (value[0] == ' ' || value[0] == '\t' || value[n - 1] == ' ' || value[n - 1] == '\t') return true;
  return std::strpbrk(value, ";{}") != nullptr;
}

// Appends to text; remembers in *failed when memory ran out, so that a string with
// parts missing is never used to connect.
void append(WvString& text, const char* part, bool* failed) {
  if (text.concat(part) != 0) *failed = true;
}

void appendValue(WvString& text, const char* value, bool* failed) {
  if (!needsBraces(value)) {
    append(text, value, failed);
    return;
  }
  append(text, "{", failed);
  for (const char* p = value; *p; ++p) {
    if (*p == '}') append(text, "}}", failed);
    else if (text.concat(p, 1) != 0) *failed = true;
  }
  append(text, "}", failed);
}

}  // namespace

TestConnect::TestConnect(DSNInfoStruct* record)
    : dsnInfo(record),
      hwnd(record ? record->hwndParent : nullptr),
      henv(SQL_NULL_HENV),
      hdbc(SQL_NULL_HDBC),
      connectString(nullptr),
      testFlags(0) {}

TestConnect::~TestConnect() {
  if (connectString) ramFree(connectString);
}

WvStatus TestConnect::buildAttrStr() {
  WvString text;
  bool failed = false;
  append(text, "DRIVER=", &failed);
  appendValue(text, dsnInfo->driverName ? dsnInfo->driverName : "", &failed);
  append(text, ";", &failed);
  for (uint16_t i = 0; i < dsnInfo->infoCount; ++i) {
    const SetupInfo& row = dsnInfo->setupInfo[i];
    const char* key = (testFlags & shortKeywords) && row.shortKeyword ? row.shortKeyword : row.keyword;
    const char* value = dsnInfo->values ? dsnInfo->values[i] : nullptr;
    if (!value || value[0] == '\0') continue;
    append(text, key, &failed);
    append(text, "=", &failed);
    appendValue(text, value, &failed);
    if (i + 1 < dsnInfo->infoCount) append(text, ";", &failed);
  }
  if (connectString) ramFree(connectString);
  connectString = failed ? nullptr : static_cast<char*>(ramAlloc(text.length() + 1));
  if (!connectString) return 1;
  std::memcpy(connectString, text.text(), text.length() + 1);
  return 0;
}

unsigned int TestConnect::testInit() {
  const DriverManagerApi& dm = driverManager();
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv) == SQL_ERROR) {
    testError();
    return 0;
  }
  if (dm.SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER) ==
      SQL_ERROR) {
    testError();
    return 0;
  }
  if (dm.SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc) == SQL_ERROR) {
    testError();
    return 0;
  }
  return 1;
}

unsigned int TestConnect::testConnect() {
  if (buildAttrStr() != 0) return 0;
  if (testInit() == 0) return 0;
  const DriverManagerApi& dm = driverManager();
  // A string too long for the 16-bit length is passed as NUL-terminated instead of with
  // a length that would wrap around.
  size_t length = std::strlen(connectString);
  SQLSMALLINT lengthArgument = length <= 32767 ? static_cast<SQLSMALLINT>(length) : SQL_NTS;
  SQLRETURN rc = dm.SQLDriverConnect(hdbc, hwnd, reinterpret_cast<SQLCHAR*>(connectString), lengthArgument,
                                     nullptr, 0, nullptr, SQL_DRIVER_COMPLETE);
  if (rc == SQL_ERROR) {
    testError();
    testTerm();
    return 0;
  }
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    if (dm.SQLDisconnect(hdbc) == SQL_ERROR) {
      testError();
      testTerm();
      return 0;
    }
    testTerm();
    return 1;
  }
  testFlags |= testCancelled;
  testTerm();
  return 0;
}

unsigned int TestConnect::testTerm() {
  const DriverManagerApi& dm = driverManager();
  if (hdbc != SQL_NULL_HDBC) {
    if (dm.SQLFreeHandle(SQL_HANDLE_DBC, hdbc) == SQL_ERROR) {
      testError();
      return 0;
    }
    hdbc = SQL_NULL_HDBC;
  }
  if (henv != SQL_NULL_HENV) {
    if (dm.SQLFreeHandle(SQL_HANDLE_ENV, henv) == SQL_ERROR) {
      testError();
      return 0;
    }
    henv = SQL_NULL_HENV;
  }
  return 1;
}

void TestConnect::testError() {
  const DriverManagerApi& dm = driverManager();
  SQLSMALLINT type = hdbc != SQL_NULL_HDBC ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
  SQLHANDLE handle = hdbc != SQL_NULL_HDBC ? static_cast<SQLHANDLE>(hdbc) : static_cast<SQLHANDLE>(henv);
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[256];
    SQLSMALLINT length = 0;
    message[0] = '\0';
    SQLRETURN rc = dm.SQLGetDiagRec(type, handle, record, state, &native, message, sizeof(message), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    message[sizeof(message) - 1] = '\0';
    MessageBoxA(hwnd, reinterpret_cast<char*>(message), "Test Connect Error", MB_OKCANCEL | MB_ICONWARNING);
  }
}
