// The setup library's view of iODBC, in a program that links it (and the utility
// library) but no installer: the bound installer and driver manager are iODBC's.
#include <filesystem>

#include "hyvsetup/dsn_info.h"
#include "hyvsetup/setup_info.h"
#include "hyvsetup/test_connect.h"
#include "iodbc_fixture.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/installer_variant.h"
#include "../sheet_support.h"

namespace {

using hyvtest::attributeList;
using hyvtest::Iodbc;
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

// The sheet's questions before a save writes over another program's change or replaces
// another data source read the file through iODBC's own functions (the profile store
// cannot name iODBC's files): both are asked, and No writes nothing.
TEST_F(IodbcTest, TheSheetAsksBeforeOverwritingThroughIodbcsReads) {
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=shared", "DESC=before"}));
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=taken", "DESC=other"}));
  hyvtest::ScriptScope scope;
  winui::ScriptedDisplay& display = scope.display;
  display
      .then([&] {  // another program changes the data source while the sheet is open
        std::string text = hyvtest::readFile(userIni());
        const size_t at = text.find("= before");  // iODBC aligns its '=' signs
        ASSERT_NE(at, std::string::npos) << text;
        hyvtest::writeFile(userIni(), text.replace(at, 8, "= theirs"));
      })
      .replace(402, "mine")
      .ok()
      .replace(401, "taken")
      .ok()
      .cancel();
  display.answer(IDNO).answer(IDNO);
  std::string list = attributeList({"DSN=shared"});
  BOOL done = Iodbc::get().configDataSource(GetDesktopWindow(), ODBC_CONFIG_DSN, kIodbcDriver, list.data());
  EXPECT_FALSE(done);
  ASSERT_EQ(display.messageBoxes.size(), 2u);
  EXPECT_EQ(display.messageBoxes[0].text.rfind("The data source \"shared\" was changed by another program", 0), 0u)
      << display.messageBoxes[0].text;
  EXPECT_EQ(display.messageBoxes[1].text.rfind("A data source named \"taken\" exists already.", 0), 0u)
      << display.messageBoxes[1].text;
  EXPECT_EQ(hyvtest::entry(userIni(), "shared", "Description"), "theirs");
  EXPECT_EQ(hyvtest::entry(userIni(), "taken", "Description"), "other");
}

}  // namespace
