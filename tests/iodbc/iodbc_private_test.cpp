// iODBC's installer loaded privately (dlopen with RTLD_LOCAL, as Python's ctypes and
// plug-in hosts load it): its functions are not in the process's global scope, and the
// setup library must still work with the installer that called it. Built twice: alone,
// and linked against unixODBC's installer, whose functions then are in the global scope
// (HYV_UNIXODBC_IN_SCOPE) and must not be taken instead.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "../installer_support.h"

namespace {

constexpr const char* kDriver = "HYV ODBC Driver";

TEST(PrivateIodbc, ASystemAddLandsInIodbcsFileAndList) {
#ifdef HYV_UNIXODBC_IN_SCOPE
  ASSERT_NE(dlsym(RTLD_DEFAULT, "SQLConfigDataSource"), nullptr) << "unixODBC's installer is not in scope";
#else
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "SQLConfigDataSource"), nullptr) << "an installer is in the global scope";
#endif
  char tmpl[] = "/tmp/hyvtest-iodbc-private.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string user = dir + "/user.ini", system = dir + "/system.ini", drivers = dir + "/odbcinst.ini";
  hyvtest::writeFile(user, "");
  hyvtest::writeFile(system, "");
  hyvtest::writeFile(drivers, std::string("[ODBC Drivers]\n") + kDriver + "=Installed\n\n[" + kDriver +
                                  "]\nDriver=" HYV_SQLITE_ODBC_DRIVER "\nSetup=" HYV_SETUP_LIBRARY "\n");
  setenv("ODBCINI", user.c_str(), 1);
  setenv("SYSODBCINI", system.c_str(), 1);
  setenv("ODBCINSTINI", drivers.c_str(), 1);
  setenv("SYSODBCINSTINI", drivers.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  // unixODBC's files, should its installer be used by mistake.
  setenv("ODBCSYSINI", dir.c_str(), 1);

  void* iodbc = dlopen(HYV_IODBC_INSTALLER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(iodbc, nullptr) << dlerror();
  auto configDataSource = reinterpret_cast<BOOL (*)(HWND, WORD, LPCSTR, LPCSTR)>(dlsym(iodbc, "SQLConfigDataSource"));
  auto installerError =
      reinterpret_cast<RETCODE (*)(WORD, DWORD*, LPSTR, WORD, WORD*)>(dlsym(iodbc, "SQLInstallerError"));
  ASSERT_NE(configDataSource, nullptr);
  ASSERT_NE(installerError, nullptr);

  std::string list = hyvtest::attributeList({"DSN=Private", "DESC=through iODBC"});
  const BOOL done = configDataSource(nullptr, ODBC_ADD_SYS_DSN, kDriver, list.data());
  std::string errors;
  for (const auto& e : hyvtest::installerErrorsFrom(installerError)) errors += e.message + "\n";
  EXPECT_TRUE(done) << errors;
  EXPECT_EQ(hyvtest::entry(system, "Private", "Description"), "through iODBC") << hyvtest::readFile(system);
  EXPECT_EQ(hyvtest::entry(system, "ODBC Data Sources", "Private"), kDriver) << hyvtest::readFile(system);
  EXPECT_EQ(hyvtest::readIniFile(user).find("Private"), nullptr) << hyvtest::readFile(user);
  EXPECT_FALSE(std::filesystem::exists(dir + "/odbc.ini"));  // unixODBC's system file stays untouched

  list = hyvtest::attributeList({"DSN=Private"});
  EXPECT_TRUE(configDataSource(nullptr, ODBC_REMOVE_SYS_DSN, kDriver, list.data()));
  EXPECT_EQ(hyvtest::readIniFile(system).find("Private"), nullptr) << hyvtest::readFile(system);
  std::filesystem::remove_all(dir);
}

}  // namespace
