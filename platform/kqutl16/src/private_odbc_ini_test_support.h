// Test support: a private ODBC profile in a fresh temporary directory. ODBCINI and
// ODBCSYSINI point into it while the object lives; the previous values come back
// afterwards. The constructor writes one entry, which also clears unixODBC's
// per-process read cache (only this process's own writes clear it).
#pragma once

#include <odbcinst.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

class PrivateOdbcIni {
 public:
  PrivateOdbcIni() {
    remember("ODBCINI", savedOdbcIni_);
    remember("ODBCSYSINI", savedOdbcSysIni_);
    std::string pattern = (std::filesystem::temp_directory_path() / "kqutl16-ini-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    setenv("ODBCSYSINI", directory_.c_str(), 1);
    setenv("ODBCINI", (directory_ + "/odbc.ini").c_str(), 1);
    SQLWritePrivateProfileString("KqutlTestFixture", "Created", "1", "ODBC.INI");
  }
  ~PrivateOdbcIni() {
    restore("ODBCINI", savedOdbcIni_);
    restore("ODBCSYSINI", savedOdbcSysIni_);
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  PrivateOdbcIni(const PrivateOdbcIni&) = delete;
  PrivateOdbcIni& operator=(const PrivateOdbcIni&) = delete;

  bool ready() const { return !directory_.empty(); }
  const std::string& directory() const { return directory_; }

 private:
  static void remember(const char* name, std::optional<std::string>& saved) {
    if (const char* value = getenv(name)) saved = value;
  }
  static void restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::string directory_;
  std::optional<std::string> savedOdbcIni_;
  std::optional<std::string> savedOdbcSysIni_;
};
