// The setup library's view of iODBC, in a program that links it (and the utility
// library) but no installer: the bound installer and driver manager are iODBC's.
#include <filesystem>

#include "hyvsetup/dsn_info.h"
#include "hyvsetup/setup_info.h"
#include "hyvsetup/test_connect.h"
#include "iodbc_fixture.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/installer_variant.h"

namespace {

using hyvtest::attributeList;
using hyvtest::IodbcTest;
using hyvtest::kIodbcDriver;

TEST_F(IodbcTest, TheBoundInstallerIsIodbcs) {
  EXPECT_EQ(installerFamily(), InstallerFamily::iodbc);
  char file[4096];
  ASSERT_TRUE(installerLibraryFile(file, sizeof(file)));
  EXPECT_NE(std::string(file).find("libiodbcinst.so"), std::string::npos) << file;
}

// Test Connect goes to the driver manager of the installer that loaded the library.
TEST_F(IodbcTest, TestConnectUsesIodbcsDriverManager) {
  char manager[4096];
  ASSERT_TRUE(driverManagerLibraryFile(manager, sizeof(manager)));
  EXPECT_NE(std::string(manager).find("libiodbc.so"), std::string::npos) << manager;

  std::string database = dir_ + "/sample.db";
  uint16_t show = 0;
  std::string list = attributeList({"DSN=Probe", "DB=" + database});
  DSNInfoStruct configured(nullptr, ODBC_ADD_DSN, kIodbcDriver, list.data(), setupInfoTable, setupInfoCount);
  ASSERT_EQ(configured.config(&show), 1u);
  TestConnect test(&configured);
  EXPECT_EQ(test.testConnect(), 1u);
  EXPECT_TRUE(std::filesystem::exists(database));
}

}  // namespace
