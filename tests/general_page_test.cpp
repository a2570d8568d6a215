// The General page in the real sheet: fill, edit, save, the page protocol, the enabling
// rules, help, and Test Connect against the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "hanging_server.h"
#include "sheet_support.h"

namespace {

using hyvtest::activePage;
using hyvtest::configDataSource;
using hyvtest::entry;
using hyvtest::controlText;
using hyvtest::OdbcSandbox;
using hyvtest::pageControl;
using hyvtest::ScriptScope;


const char kInvalidName[] =
    "Invalid data source name.  A name has 1 to 32 bytes, does not begin or end with a blank, and cannot "
    "contain control characters or any of the following characters:  [ ] { } ( ) ? * = ! @ , ; \\";

TEST(GeneralPage, AddInteractivelyWritesTheTypedValues) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  std::string shownName, description, port;
  bool nameEnabled = true;
  scope.display.then([&] {
        shownName = controlText(pageControl(401));
        port = controlText(pageControl(327));
        nameEnabled = IsWindowEnabled(pageControl(401));
      })
      .type(401, "Typed")
      .type(402, "Written on the page")
      .replace(327, "6000")
      .ok();
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(shownName, "");
  EXPECT_TRUE(nameEnabled);
  EXPECT_EQ(port, "5179");
  EXPECT_EQ(entry(sandbox, "Typed", "Description"), "Written on the page");
  EXPECT_EQ(entry(sandbox, "Typed", "TcpPort"), "6000");
  EXPECT_EQ(entry(sandbox, "Typed", "Protocol"), "TCP/IP");
  EXPECT_EQ(entry(sandbox, "Typed", "QueryBlockSize"), "8");
}

// The installer would read the first section of the file for an empty name; an add
// without a name must show the defaults, not another data source's settings.
TEST(GeneralPage, AnAddWithoutANameReadsNothingFromTheProfile) {
  OdbcSandbox sandbox;
  const std::string text = "[first]\nDriver=HYV ODBC Driver\nDescription=secret\nTcpPort=1111\n";
  hyvtest::writeFile(sandbox.userIni(), text);
  ScriptScope scope;
  std::string description, port;
  scope.display.then([&] {
    description = controlText(pageControl(402));
    port = controlText(pageControl(327));
  }).cancel();
  EXPECT_FALSE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(description, "");
  EXPECT_EQ(port, "5179");
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), text);
}

TEST(GeneralPage, AnAddWithANameLocksTheNameAndAConfigureDoesNot) {
  struct Case {
    WORD request;
    bool locked;
  };
  for (const Case c : {Case{ODBC_ADD_DSN, true}, Case{ODBC_CONFIG_DSN, false}}) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=named"}));
    ScriptScope scope;
    bool nameEnabled = false, labelEnabled = false;
    std::string name;
    scope.display.then([&] {
      nameEnabled = IsWindowEnabled(pageControl(401));
      labelEnabled = IsWindowEnabled(pageControl(403));
      name = controlText(pageControl(401));
    }).cancel();
    configDataSource(c.request, {"DSN=named"}, GetDesktopWindow());
    EXPECT_EQ(name, "named");
    EXPECT_EQ(nameEnabled, !c.locked) << c.request;
    EXPECT_EQ(labelEnabled, !c.locked) << c.request;
  }
}

TEST(GeneralPage, AnInvalidNameKeepsTheSheetOpenAndRefusesAPageChange) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  std::vector<int> tabs;
  auto tab = [&] { tabs.push_back(winui::buildScene().windows.back().activeTab); };
  scope.display.type(401, "bad[name")
      .ok()                // the message; the sheet stays open
      .then(tab)
      .page(1)             // refused: the last save failed
      .then(tab)
      .click(351)          // Test Connect allows a page change again
      .page(1)
      .then(tab)
      .cancel();
  scope.display.answer(IDOK).answer(IDOK);  // the invalid-name boxes
  EXPECT_FALSE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(tabs, (std::vector<int>{0, 0, 1}));
  ASSERT_GE(scope.display.messageBoxes.size(), 1u);
  EXPECT_EQ(scope.display.messageBoxes[0].text, kInvalidName);
  EXPECT_EQ(scope.display.messageBoxes[0].caption, "Error");
  EXPECT_EQ(scope.display.messageBoxes[0].style, 0x2010u);
  EXPECT_TRUE(sandbox.user().sections.empty());
}

// A reserved name, also one that another section of the file holds, is refused with one
// box that says it is reserved; nothing is asked and nothing written.
TEST(GeneralPage, AReservedNameIsRefusedWithItsOwnReason) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), "[Default]\nDriver=other\n");
  ScriptScope scope;
  std::string focused;
  scope.display.type(401, "default").ok().then([&] { focused = std::to_string(GetDlgCtrlID(GetFocus())); }).cancel();
  EXPECT_FALSE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  std::vector<std::string> texts;
  for (const auto& box : scope.display.messageBoxes) texts.push_back(box.text);
  EXPECT_EQ(texts, std::vector<std::string>{"The name \"default\" is reserved for the installer's own sections and "
                                            "cannot name a data source"});
  EXPECT_EQ(focused, "401");
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), "[Default]\nDriver=other\n");
}

TEST(GeneralPage, LocationAndDatabaseExcludeEachOther) {
  struct Case {
    const char* name;
    std::vector<std::string> attributes;  // what the profile / request gives
    std::function<void(winui::ScriptedDisplay&)> typing;
    bool locationEnabled, databaseEnabled;
  };
  const Case cases[] = {
      {"typing a location", {}, [](auto& d) { d.type(310, "LOC1"); }, true, false},
      {"clearing it and typing a database", {"LOC=LOC1"},
       [](auto& d) { d.replace(310, "").type(355, "/tmp/x.db"); }, false, true},
      {"both from the profile", {"LOC=LOC1", "DB=/tmp/x.db"}, [](auto&) {}, true, true},
      {"neither", {}, [](auto&) {}, true, true},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ScriptScope scope;
    bool location = false, collection = false, database = false, databaseLabel = false;
    c.typing(scope.display);
    scope.display.then([&] {
      location = IsWindowEnabled(pageControl(310));
      collection = IsWindowEnabled(pageControl(308));
      database = IsWindowEnabled(pageControl(355));
      databaseLabel = IsWindowEnabled(pageControl(358));
    }).cancel();
    std::vector<std::string> attributes = {"DSN=ld"};
    attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
    configDataSource(ODBC_ADD_DSN, attributes, GetDesktopWindow());
    EXPECT_EQ(location, c.locationEnabled) << c.name;
    EXPECT_EQ(collection, c.locationEnabled) << c.name;
    EXPECT_EQ(database, c.databaseEnabled) << c.name;
    EXPECT_EQ(databaseLabel, c.databaseEnabled) << c.name;
  }
}

TEST(GeneralPage, OffersTcpIpWith63CharactersAndNeverAppc) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  std::string ip;
  bool appcVisible = true, tcpVisible = false;
  scope.display.replace(326, std::string(70, 'h')).then([&] {
    ip = controlText(pageControl(326));
    appcVisible = IsWindowVisible(pageControl(328)) || IsWindowVisible(pageControl(334));
    tcpVisible = IsWindowVisible(pageControl(326)) && IsWindowVisible(pageControl(332));
  }).cancel();
  configDataSource(ODBC_ADD_DSN, {"DSN=tcp", "PROT=APPC"}, GetDesktopWindow());
  EXPECT_EQ(ip, std::string(63, 'h'));
  EXPECT_FALSE(appcVisible);
  EXPECT_TRUE(tcpVisible);
}

TEST(GeneralPage, LeavingThePageRemembersTheTypedNameAndHelpOpensTopic505) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  scope.display.type(401, "bad[typed").key(winui::kKeyF1).page(1).cancel();
  configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow());
  ASSERT_EQ(scope.display.helps.size(), 1u);
  EXPECT_EQ(scope.display.helps[0].context, 505u);
  EXPECT_TRUE(scope.display.helps[0].found);
  EXPECT_NE(scope.display.helps[0].file.find("/hyvsetup.HLP"), std::string::npos) << scope.display.helps[0].file;
}

TEST(GeneralPage, TheTestConnectButtonStandsInTheButtonRowAsLargeAsOk) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  RECT ok{}, test{}, frame{};
  LRESULT okFont = 0, testFont = 1;
  scope.display.then([&] {
    HWND f = GetActiveWindow();
    GetWindowRect(f, &frame);
    GetWindowRect(GetDlgItem(f, IDOK), &ok);
    GetWindowRect(GetDlgItem(f, 351), &test);
    okFont = SendMessageA(GetDlgItem(f, IDOK), WM_GETFONT, 0, 0);
    testFont = SendMessageA(GetDlgItem(f, 351), WM_GETFONT, 0, 0);
  }).cancel();
  configDataSource(ODBC_ADD_DSN, {"DSN=btn"}, GetDesktopWindow());
  EXPECT_EQ(test.top, ok.top);
  EXPECT_EQ(test.bottom - test.top, ok.bottom - ok.top);
  EXPECT_EQ(test.right - test.left, ok.right - ok.left);
  EXPECT_EQ(test.left - frame.left, (ok.right - ok.left) - 5);
  EXPECT_EQ(okFont, testFont);
}

TEST(GeneralPage, ApplyNowWritesAndALaterCancelKeepsIt) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=keep", "DESC=before"}));
  ScriptScope scope;
  scope.display.replace(402, "applied").applyNow().replace(402, "not applied").cancel();
  EXPECT_FALSE(configDataSource(ODBC_CONFIG_DSN, {"DSN=keep"}, GetDesktopWindow()));
  EXPECT_EQ(entry(sandbox, "keep", "Description"), "applied");
}

TEST(GeneralPage, RenamingOnThePageMovesTheDataSource) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=old", "DESC=kept"}));
  ASSERT_TRUE(SQLWritePrivateProfileString("old", "TranslationName", "T", "ODBC.INI"));
  ScriptScope scope;
  scope.display.replace(401, "new").ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=old"}, GetDesktopWindow()));
  auto ini = sandbox.user();
  EXPECT_EQ(ini.find("old"), nullptr);
  EXPECT_EQ(entry(sandbox, "new", "Description"), "kept");
  EXPECT_EQ(entry(sandbox, "new", "TranslationName"), "T");
}

// A save under a name that another data source holds would replace that data source:
// the sheet asks first (No the default), and No keeps the sheet open with nothing
// written. The sheet's own name, and a name it saved itself, are never asked about.
TEST(GeneralPage, SavingUnderAnotherDataSourcesNameAsksFirst) {
  struct Case {
    const char* what;
    WORD request;
    std::vector<std::string> attributes;
    std::string typedName;  // replaces the name box; "" leaves it
    int answer;             // to the question; 0: no question is expected
    std::string takenDescription;  // of "taken" afterwards
    bool oldStays;
  };
  const Case cases[] = {
      {"rename, No", ODBC_CONFIG_DSN, {"DSN=old"}, "taken", IDNO, "other", true},
      {"rename, Yes", ODBC_CONFIG_DSN, {"DSN=old"}, "TAKEN", IDYES, "kept", false},
      {"add, No", ODBC_ADD_DSN, {}, "taken", IDNO, "other", true},
      {"own name", ODBC_CONFIG_DSN, {"DSN=taken"}, "", 0, "edited", true},
      {"own name, other case", ODBC_CONFIG_DSN, {"DSN=taken"}, "Taken", 0, "edited", true},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=old", "DESC=kept"}));
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=taken", "DESC=other"}));
    ScriptScope scope;
    if (!c.typedName.empty()) scope.display.replace(401, c.typedName);
    if (c.answer == 0) scope.display.replace(402, "edited");
    if (c.request == ODBC_ADD_DSN) scope.display.replace(402, "kept");
    std::string focused;
    scope.display.ok().then([&] { focused = std::to_string(GetDlgCtrlID(GetFocus())); });
    if (c.answer) scope.display.answer(c.answer);
    if (c.answer == IDNO) scope.display.cancel();
    configDataSource(c.request, c.attributes, GetDesktopWindow());
    std::vector<std::string> texts;
    for (const auto& box : scope.display.messageBoxes) texts.push_back(box.text);
    if (c.answer) {
      ASSERT_GE(texts.size(), 1u) << c.what;
      EXPECT_EQ(texts[0], "A data source named \"" + c.typedName +
                              "\" exists already. Saving under its name replaces its settings with these. "
                              "Replace it?")
          << c.what;
      EXPECT_EQ(scope.display.messageBoxes[0].style & 0xF0Fu, unsigned(MB_YESNO | MB_DEFBUTTON2)) << c.what;
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{}) << c.what;
    }
    if (c.answer == IDNO) {
      EXPECT_EQ(focused, "401") << c.what;
    }
    EXPECT_EQ(entry(sandbox, "taken", "Description"), c.takenDescription) << c.what;
    EXPECT_EQ(sandbox.user().find("old") != nullptr, c.oldStays) << c.what;
  }
}

// After a rename has been saved (Apply Now), the new name is the sheet's own: a later
// save under it asks nothing.
TEST(GeneralPage, ANameTheSheetSavedIsItsOwn) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=old", "DESC=kept"}));
  ScriptScope scope;
  scope.display.replace(401, "new").applyNow().replace(402, "again").ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=old"}, GetDesktopWindow()));
  EXPECT_TRUE(scope.display.messageBoxes.empty());
  EXPECT_EQ(entry(sandbox, "new", "Description"), "again");
  EXPECT_EQ(sandbox.user().find("old"), nullptr);
}

// Two renames in one sheet (Apply Now under one name, OK under another) leave the data
// source under the last name only, with the sheet's values.
TEST(GeneralPage, TwoRenamesLeaveNoOrphan) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=RenC", "DESC=kept"}));
  ScriptScope scope;
  scope.display.replace(401, "RenD").applyNow().replace(401, "RenE").replace(402, "last").ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=RenC"}, GetDesktopWindow()));
  auto ini = sandbox.user();
  EXPECT_EQ(ini.find("RenC"), nullptr);
  EXPECT_EQ(ini.find("RenD"), nullptr);
  EXPECT_EQ(entry(sandbox, "RenE", "Description"), "last");
  EXPECT_EQ(ini.sections.size(), 1u);
}

// Another program changes (or removes) the data source while the sheet is open: a save
// asks before it writes over that change, naming each entry changed with its value in
// the file beside the sheet's. Yes writes over it; No takes the file's values into the
// sheet and the editing goes on (the user's own edits kept); Cancel (the default) writes
// nothing. The sheet's own writes, changes to entries the sheet does not write, and a
// change the sheet agrees with are not asked about.
TEST(GeneralPage, ASaveAsksBeforeWritingOverAnotherProgramsChange) {
  // The other program rewrites the file itself (an installer call from inside the
  // sheet would wait for the lock that unixODBC 2.3.13+ holds around the request).
  struct Case {
    const char* what;
    std::string from, to;  // the text of the file that the other program replaces
    int answer;            // 0: no question is expected
    bool okAgain;          // OK once more after the answer (else Cancel)
    std::string question;  // the changed entries the question lists, or the removed text
    std::string description, port;  // of "shared" afterwards; "" for no section
  };
  const std::string header = "[shared]\n";
  const std::string removed = "The data source \"shared\" was removed by another program since this sheet read it. "
                              "Save these settings anyway? (No keeps the sheet open and writes nothing.)";
  const Case cases[] = {
      {"changed, Cancel", "Description=before", "Description=theirs", IDCANCEL, false,
       "  Description: theirs in the file, mine here", "theirs", "5179"},
      {"changed, Yes", "Description=before", "Description=theirs", IDYES, false,
       "  Description: theirs in the file, mine here", "mine", "5179"},
      {"another row, Cancel", "TcpPort=5179", "TcpPort=7000", IDCANCEL, false,
       "  TcpPort: 7000 in the file, 5179 here", "before", "7000"},
      {"another row, No takes it and OK writes both", "TcpPort=5179", "TcpPort=7000", IDNO, true,
       "  TcpPort: 7000 in the file, 5179 here", "mine", "7000"},
      {"the same change", "Description=before", "Description=mine", 0, false, "", "mine", "5179"},
      {"removed, No", header, "[gone]\n", IDNO, false, removed, "", ""},
      {"removed, Yes", header, "[gone]\n", IDYES, false, removed, "mine", "5179"},
      {"a foreign entry", header, header + "Colour=blue\n", 0, false, "", "mine", "5179"},
      {"nothing", header, header, 0, false, "", "mine", "5179"},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=shared", "DESC=before"}));
    ScriptScope scope;
    const std::string path = sandbox.userIni();
    scope.display
        .then([&] {
          std::string text = hyvtest::readFile(path);
          const size_t at = text.find(c.from);
          ASSERT_NE(at, std::string::npos) << c.what;
          hyvtest::writeFile(path, text.replace(at, c.from.size(), c.to));
        })
        .replace(402, "mine")
        .ok();
    if (c.answer) scope.display.answer(c.answer);
    if (c.answer && c.answer != IDYES) {
      if (c.okAgain) scope.display.ok();
      else scope.display.cancel();
    }
    configDataSource(ODBC_CONFIG_DSN, {"DSN=shared"}, GetDesktopWindow());
    std::vector<std::string> texts;
    for (const auto& box : scope.display.messageBoxes) texts.push_back(box.text);
    if (c.answer) {
      ASSERT_EQ(texts.size(), 1u) << c.what;
      const std::string changed = "The data source \"shared\" was changed by another program since this sheet "
                                  "read it:\n" + c.question +
                                  "\nYes saves these settings over that change; No takes the file's values into "
                                  "the sheet to edit on; Cancel writes nothing.";
      EXPECT_EQ(texts[0], c.question == removed ? removed : changed) << c.what;
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{}) << c.what;
    }
    if (c.description.empty()) {
      EXPECT_EQ(sandbox.user().find("shared"), nullptr) << c.what;
    } else {
      EXPECT_EQ(entry(sandbox, "shared", "Description"), c.description) << c.what;
      EXPECT_EQ(entry(sandbox, "shared", "TcpPort"), c.port) << c.what;
    }
  }
}

// Test Connect with the real SQLite ODBC driver, registered as the driver's description.
TEST(GeneralPage, TestConnectReportsSuccessOrEveryDiagnostic) {
  struct Case {
    std::string database;
    bool connects;
  };
  OdbcSandbox probe;
  const Case cases[] = {{probe.sampleDatabase(), true}, {"/nonexistent/dir/x.db", false}};
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ScriptScope scope;
    std::string saved;
    scope.display.replace(355, c.database).click(351).then([&] { saved = entry(sandbox, "tc", "Database"); }).cancel();
    configDataSource(ODBC_ADD_DSN, {"DSN=tc"}, GetDesktopWindow());
    ASSERT_FALSE(scope.display.messageBoxes.empty()) << c.database;
    if (c.connects) {
      ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
      EXPECT_EQ(scope.display.messageBoxes[0].text, "Connection established!");
      EXPECT_EQ(scope.display.messageBoxes[0].caption, "Test Connect");
      EXPECT_EQ(scope.display.messageBoxes[0].style, static_cast<UINT>(MB_OK));
    } else {
      for (const auto& box : scope.display.messageBoxes) {
        EXPECT_EQ(box.caption, "Test Connect Error");
        EXPECT_EQ(box.style, 0x31u);
        EXPECT_NE(box.text.find("connect failed"), std::string::npos) << box.text;
      }
    }
    // The test ran on the data source as saved; Cancel took that save back.
    EXPECT_EQ(saved, c.database);
    EXPECT_EQ(sandbox.user().find("tc"), nullptr);
  }
}

// Test Connect against a server that accepts the connection and never answers, through
// the real PostgreSQL driver: Esc while the test runs ends it at once (its helper process
// is ended), with nothing reported but the status line; without Esc the login timeout
// ends it with the driver's error.
TEST(GeneralPage, ATestAgainstAServerThatNeverAnswersEnds) {
  if (access(hyvtest::kPostgresOdbcDriver, R_OK) != 0)
    GTEST_SKIP() << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
  struct Case {
    bool escape;
    const char* loginTimeout;  // seconds
  };
  const Case cases[] = {{true, "600"}, {false, "1"}};
  hyvtest::HangingServer server;
  ASSERT_TRUE(server.listening());
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    const char* driver = "HYV PG Test Driver";
    ASSERT_TRUE(SQLWritePrivateProfileString(driver, "Driver", hyvtest::kPostgresOdbcDriver, "ODBCINST.INI"));
    ASSERT_TRUE(SQLWritePrivateProfileString(driver, "Setup", HYV_SETUP_LIBRARY, "ODBCINST.INI"));
    setenv("HYV_LOGIN_TIMEOUT", c.loginTimeout, 1);
    ScriptScope scope;
    scope.display.click(351).cancel();
    if (c.escape) scope.display.escapeWhileBusy();
    std::string list = hyvtest::attributeList({"DSN=pg", "SRVR=" + server.host(), "UID=nobody", "DB=postgres"});
    SQLConfigDataSource(GetDesktopWindow(), ODBC_ADD_DSN, driver, list.data());
    unsetenv("HYV_LOGIN_TIMEOUT");
    EXPECT_GT(scope.display.busyChecks, 0) << c.escape;
    const auto& statuses = scope.display.statusTexts;
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Testing the connection... (Esc ends the test)"),
              statuses.end());
    if (c.escape) {
      EXPECT_TRUE(scope.display.messageBoxes.empty()) << scope.display.messageBoxes[0].text;
      EXPECT_NE(std::find(statuses.begin(), statuses.end(), "The connection test was ended; no connection was made"),
                statuses.end());
    } else {
      ASSERT_FALSE(scope.display.messageBoxes.empty());
      EXPECT_EQ(scope.display.messageBoxes[0].caption, "Test Connect Error");
      EXPECT_NE(scope.display.messageBoxes[0].text.find("timeout"), std::string::npos)
          << scope.display.messageBoxes[0].text;
    }
  }
}

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// A user who may read the system's file but not write it opens the sheet of a system
// data source (no lock is needed to read): the sheet says it is read-only, OK and Apply
// Now say why nothing can be saved, and Test Connect connects with the values shown,
// writing nothing. Run in a child process as the user nobody.
TEST(GeneralPage, AReaderViewsAndTestsButCannotSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the sheet as another user";
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.sampleDatabase(), "");
  ASSERT_TRUE(configDataSource(ODBC_ADD_SYS_DSN, {"DSN=Shared", "DESC=for all", "DB=/nonexistent/x.db"}));
  for (const std::string& path : {sandbox.dir(), OdbcSandbox::systemDir()}) chmod(path.c_str(), 0755);
  for (const std::string& path : {sandbox.userIni(), sandbox.systemIni(), sandbox.odbcinstIni(),
                                  sandbox.sampleDatabase()})
    chmod(path.c_str(), 0644);
  const std::string before = hyvtest::readFile(sandbox.systemIni());
  const hyvtest::AsNobody nobody = hyvtest::runAsNobody([&] {
    ScriptScope scope;
    std::string caption;
    scope.display.then([&] { caption = controlText(GetActiveWindow()); })
        .replace(402, "changed")
        .replace(355, sandbox.sampleDatabase())
        .ok()            // refused: read-only
        .click(351)      // tests the values shown
        .cancel();
    scope.display.answer(IDOK).answer(IDOK).answer(IDYES);  // the last: discard the edits
    std::string list = hyvtest::attributeList({"DSN=Shared"});
    BOOL done = SQLConfigDataSource(GetDesktopWindow(), ODBC_CONFIG_SYS_DSN, OdbcSandbox::driverName(), list.data());
    return hyvtest::sheetRunReport(scope.display, done, caption);
  });
  const std::string& report = nobody.report;
  chmod(OdbcSandbox::systemDir().c_str(), 0700);
  if (nobody.status == 77) GTEST_SKIP() << "the user nobody cannot reach " << HYV_SETUP_LIBRARY;
  ASSERT_EQ(nobody.status, 0) << report;
  EXPECT_NE(report.find("(read-only)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("status: Read-only: you may read " + realPath(sandbox.systemIni()) + " but not change it ("),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("box: Read-only: The data source cannot be saved: you may read"), std::string::npos) << report;
  EXPECT_NE(report.find("box: Test Connect: Connection established!"), std::string::npos) << report;
  EXPECT_EQ(report.find("Cannot lock"), std::string::npos) << report;
  EXPECT_EQ(hyvtest::readFile(sandbox.systemIni()), before);
}

}  // namespace
