// Calling the setup library the way every ODBC program does: through the installer's
// SQLConfigDataSource, which loads the library registered in odbcinst.ini.
#pragma once
#include <odbcinst.h>

#include <string>
#include <vector>

#include "odbc_sandbox.h"

namespace hyvtest {

struct InstallerError {
  DWORD code;
  std::string message;
};

// The installer's error records after the last call.
inline std::vector<InstallerError> installerErrors() {
  std::vector<InstallerError> errors;
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[512] = "";
    WORD length = 0;
    // unixODBC writes a NUL at message[size] when it cuts: pass one byte less.
    RETCODE rc = SQLInstallerError(i, &code, message, sizeof(message) - 1, &length);
    if (rc == SQL_NO_DATA || rc == SQL_ERROR) break;
    errors.push_back({code, message});
  }
  return errors;
}

// The value of key in the data source's section of the user odbc.ini, or a marker text.
inline std::string entry(const OdbcSandbox& sandbox, const std::string& dsn, const std::string& key) {
  auto ini = sandbox.user();
  const auto* section = ini.find(dsn);
  if (!section) return "<no section>";
  const auto* value = section->find(key);
  return value ? *value : "<no entry>";
}

inline BOOL configDataSource(WORD request, const std::vector<std::string>& elements,
                             HWND window = nullptr) {
  std::string list = attributeList(elements);
  return SQLConfigDataSource(window, request, OdbcSandbox::driverName(), list.data());
}

}  // namespace hyvtest
