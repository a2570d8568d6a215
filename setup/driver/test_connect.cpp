// The connection test.
//
// A value is written into the connection string exactly as stored, except where the ODBC
// connection-string grammar needs braces: a value containing ';', '{' or '}', or beginning
// or ending with a blank, is enclosed in braces with '}' doubled, so that no value can add
// keywords of its own (a Description of "x;DRIVER=..." would otherwise name another
// driver to drivers that take the last occurrence).
//
// Where the calls run: in this process, except while the installer holds its
// configuration lock across ConfigDSN (unixODBC 2.3.13+), where a driver that reads the
// profile while connecting would deadlock; then a fresh helper process runs them
// (driver/test_connect_helper.h) and the diagnostics come back through the same calls.
//
// Login timeout: every test sets SQL_ATTR_LOGIN_TIMEOUT (testConnectLoginTimeout), so
// that a server that accepts the connection and never answers ends the test with the
// driver's timeout error instead of holding the sheet for good.
//
// Ending a test: a test run from the sheet runs in the helper process too (when the
// helper is installed), and while it waits the sheet looks for Esc, which ends the helper
// and with it the test at once; a helper that has not answered 15 seconds after the login
// timeout is ended as well. The status line says what is going on.
//
// Completion: the windows of this library's dialog manager are not windows any driver
// can prompt with, and a driver asked to complete with one fails with a diagnostic about
// its dialog instead of the real cause. So the test asks for completion only when the
// caller's window is one of another toolkit (a driver may use that); otherwise it
// connects without prompting, and missing information is reported by the driver.
#include "hyvsetup/test_connect.h"

#include <limits.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/test_connect_helper.h"
#include "hyvsetup/connection_string.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/object.h"
#include "kqutl16/ram.h"
#include "winui/windows.h"
#include "winui/winuser.h"

namespace {

constexpr const char* kErrorCaption = "Test Connect Error";
constexpr UINT kErrorStyle = MB_OKCANCEL | MB_ICONWARNING;

// The table the running test calls: the helper's during a test that needs it.
const DriverManagerApi* activeTable = nullptr;
// True while the test's handles are the helper's.
bool helperHandles = false;

const DriverManagerApi& calls() { return activeTable ? *activeTable : driverManager(); }

// A test's use of a table, undone when the test ends.
class ActiveTable {
 public:
  explicit ActiveTable(const DriverManagerApi* table) : saved_(activeTable) { activeTable = table; }
  ~ActiveTable() { activeTable = saved_; }
  ActiveTable(const ActiveTable&) = delete;
  ActiveTable& operator=(const ActiveTable&) = delete;

 private:
  const DriverManagerApi* saved_;
};

// True while a driver that reads the profile would deadlock in this process.
bool needsHelper() {
  return installerInRequest() && installerFamily() == InstallerFamily::unixOdbcConfigLock;
}

// Slack beyond the login timeout before a helper that has not answered is ended.
constexpr unsigned long kHelperGraceSeconds = 15;

bool escapePressed() { return WinuiBusyCancelRequested() != 0; }

// A window a driver could prompt with: one of another toolkit, not of ours (our desktop
// window included).
bool driverCanUseWindow(HWND window) {
  return window != nullptr && window != GetDesktopWindow() && !IsWindow(window);
}

// The driver manager the helper is to load: the one bound here, else the installer's own.
std::string helperDriverManager() {
  char file[PATH_MAX];
  if (driverManagerLibraryFile(file, sizeof(file)) && file[0]) return file;
  char installerFile[PATH_MAX];
  if (installerLibraryFile(installerFile, sizeof(installerFile)) &&
      driverManagerForInstaller(installerFile, file, sizeof(file)))
    return file;
  return "libodbc.so.2";
}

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

unsigned long testConnectLoginTimeout() {
  const char* text = std::getenv("HYV_LOGIN_TIMEOUT");
  if (!text || !*text || std::strlen(text) > 6 || std::strspn(text, "0123456789") != std::strlen(text))
    return kDefaultLoginTimeout;
  return std::strtoul(text, nullptr, 10);
}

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

namespace {

// "DRIVER=driver;KEY=value;..." over the rows that have a non-empty value (values may be
// null: no row has one), as a ramAlloc text; null when memory ran out.
char* connectionStringOf(const char* driver, const SetupInfo* rows, char* const* values, uint16_t count,
                         bool shortKeywordNames) {
  WvString text;
  bool failed = false;
  append(text, "DRIVER=", &failed);
  appendValue(text, driver ? driver : "", &failed);
  append(text, ";", &failed);
  for (uint16_t i = 0; i < count; ++i) {
    const SetupInfo& row = rows[i];
    const char* key = shortKeywordNames && row.shortKeyword ? row.shortKeyword : row.keyword;
    const char* value = values ? values[i] : nullptr;
    if (!value || value[0] == '\0') continue;
    append(text, key, &failed);
    append(text, "=", &failed);
    appendValue(text, value, &failed);
    if (i + 1 < count) append(text, ";", &failed);
  }
  char* built = failed ? nullptr : static_cast<char*>(ramAlloc(text.length() + 1));
  if (built) std::memcpy(built, text.text(), text.length() + 1);
  return built;
}

}  // namespace

WvStatus TestConnect::buildAttrStr() {
  if (connectString) ramFree(connectString);
  connectString = connectionStringOf(dsnInfo->driverName, dsnInfo->setupInfo, dsnInfo->values, dsnInfo->infoCount,
                                     (testFlags & shortKeywords) != 0);
  return connectString ? 0 : 1;
}

extern "C" HYV_API int32_t hyvConnectionString(const char* driver, const HyvLoadedDataSource* loaded,
                                               char** connectionString) {
  if (!connectionString) return 1;
  *connectionString = nullptr;
  if (!driver || !loaded || !loaded->values) return 1;
  const uint16_t count = loaded->rowCount < setupInfoCount ? loaded->rowCount : setupInfoCount;
  *connectionString = connectionStringOf(driver, setupInfoTable, loaded->values, count, false);
  return *connectionString ? 0 : 1;
}

unsigned int TestConnect::testInit() {
  const DriverManagerApi& dm = calls();
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv) == SQL_ERROR) {
    // Without a driver manager there are no diagnostics to show: say what is missing.
    const char* missing = &dm == &driverManagerBound() ? driverManagerLoadError() : nullptr;
    if (missing) {
      std::string text = std::string("The ODBC driver manager could not be loaded: ") + missing;
      MessageBoxA(hwnd, text.c_str(), kErrorCaption, kErrorStyle);
      return 0;
    }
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
  // A driver that does not know the attribute keeps its own timeout: not an error.
  if (dm.SQLSetConnectAttr && testConnectLoginTimeout() > 0)
    dm.SQLSetConnectAttr(hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(testConnectLoginTimeout()),
                         SQL_IS_UINTEGER);
  return 1;
}

unsigned int TestConnect::testConnect() {
  // Exported: a failed allocation (the helper's texts) ends the test as a failure instead
  // of leaving the library as an exception.
  try {
    unsigned int result = connectWithHelperIfNeeded();
    helperHandles = false;
    return result;
  } catch (...) {
    // Handles of a helper's session ended with it; handles of this process are freed.
    if (helperHandles) {
      hdbc = SQL_NULL_HDBC;
      henv = SQL_NULL_HENV;
    } else {
      testTerm();
    }
    helperHandles = false;
    return 0;
  }
}

unsigned int TestConnect::connectWithHelperIfNeeded() {
  if (buildAttrStr() != 0) return 0;
  TestConnectHelper helper;
  const DriverManagerApi* table = nullptr;
  // From the sheet (unless a driver may prompt with the caller's window), the helper
  // makes the test endable; where the installer's lock requires it, it is a must.
  const bool required = needsHelper();
  const bool fromSheet = dsnInfo && dsnInfo->sheetState && !driverCanUseWindow(hwnd);
  if (required || fromSheet) {
    char program[PATH_MAX];
    std::string error;
    if (!testConnectHelperPath(program, sizeof(program))) {
      error = "The connection test cannot run: its helper program hyvsetup-connect is not installed beside "
              "the setup library";
    } else if (helper.start(program, helperDriverManager().c_str(), &error)) {
      table = &helper.table();
      const unsigned long timeout = testConnectLoginTimeout();
      helper.setWaitLimits(fromSheet ? escapePressed : nullptr, timeout > 0 ? timeout + kHelperGraceSeconds : 0);
    }
    if (!table && required) {
      MessageBoxA(hwnd, error.c_str(), kErrorCaption, kErrorStyle);
      return 0;
    }
  }
  ActiveTable active(table);
  helperHandles = table != nullptr;
  if (testInit() == 0) return 0;
  const DriverManagerApi& dm = calls();
  // A string too long for the 16-bit length is passed as NUL-terminated instead of with
  // a length that would wrap around.
  size_t length = std::strlen(connectString);
  SQLSMALLINT lengthArgument = length <= 32767 ? static_cast<SQLSMALLINT>(length) : SQL_NTS;
  bool prompt = !table && driverCanUseWindow(hwnd);
  SQLRETURN rc = dm.SQLDriverConnect(hdbc, prompt ? hwnd : nullptr, reinterpret_cast<SQLCHAR*>(connectString),
                                     lengthArgument, nullptr, 0, nullptr,
                                     prompt ? SQL_DRIVER_COMPLETE : SQL_DRIVER_NOPROMPT);
  if (table && helper.ending() == TestConnectHelper::Ending::byUser) {
    // Ended with Esc: the handles ended with the helper, and nothing is reported.
    testFlags |= testCancelled;
    hdbc = SQL_NULL_HDBC;
    henv = SQL_NULL_HENV;
    return 0;
  }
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
  const DriverManagerApi& dm = calls();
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
  const DriverManagerApi& dm = calls();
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
    MessageBoxA(hwnd, reinterpret_cast<char*>(message), kErrorCaption, kErrorStyle);
  }
}
