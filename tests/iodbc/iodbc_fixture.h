// The fixture of the tests under iODBC: iODBC's installer loaded by its path (the test
// programs are linked against no installer, like iODBC's administrator) and a private
// configuration: ODBCINI (user data sources), SYSODBCINI (system data sources),
// ODBCINSTINI / SYSODBCINSTINI (the driver, whose Setup is this build's library).
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../installer_support.h"

namespace hyvtest {

constexpr const char* kIodbcDriver = "HYV ODBC Driver";

// iODBC's installer, loaded once for the process and kept global, so that the setup
// library binds it when iODBC loads it.
struct Iodbc {
  void* library = nullptr;
  BOOL (*configDataSource)(HWND, WORD, LPCSTR, LPCSTR) = nullptr;
  RETCODE (*installerError)(WORD, DWORD*, LPSTR, WORD, WORD*) = nullptr;

  static Iodbc& get() {
    static Iodbc loaded = [] {
      Iodbc i;
      i.library = dlopen(HYV_IODBC_INSTALLER, RTLD_NOW | RTLD_GLOBAL);
      if (i.library) {
        i.configDataSource =
            reinterpret_cast<decltype(i.configDataSource)>(dlsym(i.library, "SQLConfigDataSource"));
        i.installerError = reinterpret_cast<decltype(i.installerError)>(dlsym(i.library, "SQLInstallerError"));
      }
      return i;
    }();
    return loaded;
  }
};

class IodbcTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Iodbc::get().library, nullptr) << dlerror();
    char tmpl[] = "/tmp/hyvtest-iodbc.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    writeFile(userIni(), "");
    writeFile(systemIni(), "");
    writeFile(dir_ + "/odbcinst.ini", std::string("[ODBC Drivers]\n") + kIodbcDriver + "=Installed\n\n[" + kIodbcDriver +
                                          "]\nDriver=" HYV_SQLITE_ODBC_DRIVER "\nSetup=" HYV_SETUP_LIBRARY "\n");
    setenv("ODBCINI", userIni().c_str(), 1);
    setenv("SYSODBCINI", systemIni().c_str(), 1);
    setenv("ODBCINSTINI", (dir_ + "/odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (dir_ + "/odbcinst.ini").c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string userIni() const { return dir_ + "/user.ini"; }
  std::string systemIni() const { return dir_ + "/system.ini"; }

  BOOL request(WORD code, const std::vector<std::string>& elements) {
    std::string list = attributeList(elements);
    return Iodbc::get().configDataSource(nullptr, code, kIodbcDriver, list.data());
  }
  static std::vector<InstallerError> errors() { return installerErrorsFrom(Iodbc::get().installerError); }
  std::string dir_;
};

}  // namespace hyvtest
