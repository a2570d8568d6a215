// The setup library's view of iODBC, in a program that links it (and the utility
// library) but no installer: the bound installer and driver manager are iODBC's.
#include <sys/stat.h>
#include <unistd.h>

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

// Test Connect saves under the name of another data source (Yes to replacing it), then
// Esc: through iODBC's own functions both data sources come back, each in iODBC's list.
TEST_F(IodbcTest, CancelPutsBackADataSourceThatTestConnectReplaced) {
  const std::string database = dir_ + "/sample.db";
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=mine", "DESC=found", "DB=" + database}));
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=taken", "DESC=theirs", "UID=them"}));
  hyvtest::ScriptScope scope;
  scope.display.replace(401, "taken").click(351).escape();
  scope.display.answer(IDYES).answer(IDOK).answer(IDYES);  // replace it; the test's result; discard
  std::string list = attributeList({"DSN=mine"});
  EXPECT_FALSE(Iodbc::get().configDataSource(GetDesktopWindow(), ODBC_CONFIG_DSN, kIodbcDriver, list.data()));
  EXPECT_EQ(scope.display.unanswered, 0);
  EXPECT_EQ(hyvtest::entry(userIni(), "mine", "Description"), "found");
  EXPECT_EQ(hyvtest::entry(userIni(), "mine", "Database"), database);
  EXPECT_EQ(hyvtest::entry(userIni(), "taken", "Description"), "theirs");
  EXPECT_EQ(hyvtest::entry(userIni(), "taken", "LogonID"), "them");
  EXPECT_EQ(hyvtest::entry(userIni(), "ODBC Data Sources", "mine"), kIodbcDriver);
  EXPECT_EQ(hyvtest::entry(userIni(), "ODBC Data Sources", "taken"), kIodbcDriver);
  std::string messages;  // iODBC adds its own "Request failed" record
  for (const auto& e : errors()) messages += e.message + "\n";
  EXPECT_NE(messages.find("The setup was cancelled; nothing was changed\n"), std::string::npos) << messages;
}

// A user who may read iODBC's system file but not write it opens the sheet of a system
// data source: it opens without a lock, OK says why nothing can be saved, Test Connect
// connects with the values shown, and the file stays as it was. Run as the user nobody.
TEST_F(IodbcTest, AReaderViewsAndTestsButCannotSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the sheet as another user";
  const std::string database = dir_ + "/sample.db";
  hyvtest::writeFile(database, "");
  ASSERT_TRUE(request(ODBC_ADD_SYS_DSN, {"DSN=Shared", "DESC=for all", "DB=/nonexistent/x.db"}));
  chmod(dir_.c_str(), 0755);
  for (const std::string& path : {userIni(), systemIni(), dir_ + "/odbcinst.ini", database}) chmod(path.c_str(), 0644);
  const std::string before = hyvtest::readFile(systemIni());
  const hyvtest::AsNobody nobody = hyvtest::runAsNobody([&] {
    hyvtest::ScriptScope scope;
    std::string caption;
    scope.display.then([&] { caption = hyvtest::controlText(GetActiveWindow()); })
        .replace(402, "changed")
        .replace(355, database)
        .ok()         // refused: read-only
        .click(351)   // tests the values shown
        .cancel();
    scope.display.answer(IDOK).answer(IDOK).answer(IDYES);  // the last: discard the edits
    std::string list = attributeList({"DSN=Shared"});
    BOOL done = Iodbc::get().configDataSource(GetDesktopWindow(), ODBC_CONFIG_SYS_DSN, kIodbcDriver, list.data());
    return hyvtest::sheetRunReport(scope.display, done, caption);
  });
  const std::string& report = nobody.report;
  if (nobody.status == 77) GTEST_SKIP() << "the user nobody cannot reach " << HYV_SETUP_LIBRARY;
  ASSERT_EQ(nobody.status, 0) << report;
  EXPECT_NE(report.find("(read-only)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("status: Read-only: you may read " + systemIni() + " but not change it ("), std::string::npos)
      << report;
  EXPECT_NE(report.find("box: Read-only: The data source cannot be saved: you may read"), std::string::npos) << report;
  EXPECT_NE(report.find("box: Test Connect: Connection established!"), std::string::npos) << report;
  EXPECT_EQ(report.find("Cannot lock"), std::string::npos) << report;
  EXPECT_EQ(hyvtest::readFile(systemIni()), before);
}

}  // namespace
