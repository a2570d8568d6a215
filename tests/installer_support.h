// Calling the setup library the way every ODBC program does: through the installer's
// SQLConfigDataSource, which loads the library registered in odbcinst.ini.
#pragma once
#include <odbcinst.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "kqutl16/installer.h"
#include "odbc_sandbox.h"

namespace hyvtest {

struct InstallerError {
  DWORD code;
  std::string message;
};

// The error records of the last call, read with an installer's SQLInstallerError.
template <typename ErrorFunction>
std::vector<InstallerError> installerErrorsFrom(ErrorFunction readError) {
  std::vector<InstallerError> errors;
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[1024] = "";
    WORD length = 0;
    // unixODBC writes a NUL at message[size] when it cuts: pass one byte less.
    RETCODE rc = readError(i, &code, message, sizeof(message) - 1, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    errors.push_back({code, message});
  }
  return errors;
}

// The installer's error records after the last call.
inline std::vector<InstallerError> installerErrors() { return installerErrorsFrom(SQLInstallerError); }

// The value of key in the data source's section of an odbc.ini (by default the
// sandbox's user file), or a marker text.
inline std::string entry(const std::string& file, const std::string& dsn, const std::string& key) {
  auto ini = readIniFile(file);
  const auto* section = ini.find(dsn);
  if (!section) return "<no section>";
  const auto* value = section->find(key);
  return value ? *value : "<no entry>";
}
inline std::string entry(const OdbcSandbox& sandbox, const std::string& dsn, const std::string& key) {
  return entry(sandbox.userIni(), dsn, key);
}

inline BOOL configDataSource(WORD request, const std::vector<std::string>& elements,
                             HWND window = nullptr) {
  std::string list = attributeList(elements);
  return SQLConfigDataSource(window, request, OdbcSandbox::driverName(), list.data());
}

#ifdef HYV_TEST_HOOKS
// While it lives, requests take the installer's entry-by-entry path (the installer
// cannot name its profile file). Only for programs that link the test variants.
using InstallerPathScope = InstallerWithoutFileNames;
#endif

// Runs body(p) for p = 0 .. count-1, each in a process of its own, all at once. Returns
// how many of them did not exit with 0 (the body's result is the exit status).
inline int inProcessesAtOnce(int count, const std::function<int(int)>& body) {
  std::vector<pid_t> children;
  for (int p = 0; p < count; ++p) {
    pid_t child = fork();
    if (child == 0) _exit(body(p));
    if (child > 0) children.push_back(child);
  }
  int failed = count - static_cast<int>(children.size());
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return failed;
}

}  // namespace hyvtest
