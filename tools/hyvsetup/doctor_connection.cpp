// The connection test of doctor: the connection string the sheet's Test Connect builds
// from the attribute table, which holds no password (or FILEDSN= for a file data source), connected without a window and without
// prompting, in a child process. The driver gets the login timeout; a driver that does
// not honour it (some wait for ever on a server that accepts and never answers) is
// killed a few seconds after it, so doctor always ends.
#include <dlfcn.h>
#include <sqlext.h>
#include <unistd.h>

#include <vector>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "diagnostic_records.h"
#include "doctor.h"
#include "kqutl16/driver_manager.h"

void* driverManagerSymbol(const char* name) {
  (void)driverManager();  // binds the table, which loads the library
  char file[PATH_MAX] = {};
  if (!driverManagerLibraryFile(file, sizeof file) || !file[0]) return nullptr;
  void* library = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return nullptr;
  void* symbol = dlsym(library, name);
  dlclose(library);  // only drops the reference taken just now
  return symbol;
}

namespace {

// Writes the first 19 diagnostic records of handle to fd, one a line.
void writeDiagnostics(int fd, SQLSMALLINT type, SQLHANDLE handle) {
  for (const Diagnostic& d : diagnosticRecords(type, handle)) {
    if (d.number >= 20) break;
    char line[1200];
    const int n = std::snprintf(line, sizeof line, "[%s] (native %ld) %s\n", d.state.c_str(), d.native, d.message.c_str());
    if (n > 0) (void)!write(fd, line, std::strlen(line));
  }
}

// The child's work: 0 connected (and disconnected), 1 not.
int connectInChild(int fd, const std::string& text, long timeoutSeconds) {
  const DriverManagerApi& dm = driverManager();
  using SetConnectAttr = SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  auto setConnectAttr = reinterpret_cast<SetConnectAttr>(driverManagerSymbol("SQLSetConnectAttr"));
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR) {
    const char* why = driverManagerLoadError();
    const std::string line = std::string("no environment handle: ") + (why ? why : "the driver manager refused") + "\n";
    (void)!write(fd, line.data(), line.size());
    return 1;
  }
  int result = 1;
  if (dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER) ==
          SQL_ERROR ||
      dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) == SQL_ERROR) {
    writeDiagnostics(fd, SQL_HANDLE_ENV, env);
  } else {
    if (setConnectAttr)
      setConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeoutSeconds), SQL_IS_UINTEGER);
    const SQLRETURN rc = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    writeDiagnostics(fd, SQL_HANDLE_DBC, dbc);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      result = dm.SQLDisconnect(dbc) == SQL_ERROR ? 1 : 0;
      if (result) writeDiagnostics(fd, SQL_HANDLE_DBC, dbc);
    }
    dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return result;
}

}  // namespace

void checkConnection(const std::string& text, const std::string& subject, long timeoutSeconds,
                     DoctorReport* report) {
  std::string said;
  bool timedOut = false;
  // The driver's own timeout first; the child is killed only when it ignores it.
  const int status = runInChild([&](int fd) { return connectInChild(fd, text, timeoutSeconds); },
                                timeoutSeconds + 5, &said, &timedOut);
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (status == 0) {
    Finding& f = report->add(Severity::info, "connection", subject + ": the connection test connected");
    f.evidence = lines;
    return;
  }
  if (timedOut) {
    Finding& f = report->add(Severity::error, "connection-timeout",
                             subject + ": the connection test did not finish within " +
                                 std::to_string(timeoutSeconds + 5) + " s (login timeout " +
                                 std::to_string(timeoutSeconds) + " s)",
                             "check that the server is up and answers on its address and port; a firewall that "
                             "drops packets looks like this");
    f.evidence = lines;
    return;
  }
  Finding& f = report->add(Severity::error, status < 0 ? "connection-crashed" : "connection-failed",
                           subject + (status < 0 ? ": the connection test ended abnormally (the driver crashed)"
                                                 : ": the connection test failed"),
                           "read the driver's messages above; hyvsetup show NAME lists the settings it used");
  f.evidence = lines;
  f.evidence.insert(f.evidence.begin(), "connection string: " + text);
}
