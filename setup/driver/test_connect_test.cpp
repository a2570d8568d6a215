/*
 * Runs the connection test on hand-filled records and checks the connection string it builds, its
 * return value and the message boxes it shows. A record's values become the string, the
 * driver-manager calls go through a table that a test can swap for a fake or for a helper process,
 * and a scripted display answers and keeps the boxes. The driver-manager table, the display and
 * the login timeout variable are process-wide, so tests put them back before they end; a later
 * test would otherwise meet them.
 */
#include "hyvsetup/test_connect.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "driver/test_connect_helper.h"
#include "hanging_server.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/ram.h"
#include "winui/scripted_display.h"
#include "winui/windows.h"

namespace {

// A record over the real table whose slots the test fills.
struct Record {
  DSNInfoStruct record{nullptr, 2, "HYV ODBC Driver", nullptr, setupInfoTable, setupInfoCount};
  // The record's constructor allocates nothing, so the slots are made here, zeroed because a null
  // slot means no value. They must come from the ram functions, since the record's destructor
  // gives them back through ramFree.
  Record() { record.values = static_cast<char**>(ramAllocZ(sizeof(char*) * setupInfoCount)); }
  void set(const char* keyword, const char* value) {
    // The keyword must match the table's spelling exactly, letter case included; an unknown one
    // changes nothing and is not reported.
    for (uint16_t i = 0; i < setupInfoCount; ++i)
      if (std::strcmp(setupInfoTable[i].keyword, keyword) == 0) {
        // Freeing the old text keeps one block per filled slot, which the live-block comparison of
        // the rebuild test relies on.
        ramFree(record.values[i]);
        record.values[i] = static_cast<char*>(ramAlloc(std::strlen(value) + 1));
        std::strcpy(record.values[i], value);
      }
  }
};

// The semicolon follows the row's place in the table, not whether another value comes after it:
// Description alone still ends in ';', while Action ends the string without one. An empty value is
// left out like a missing one. Inner blanks and '=' need no braces; a ';', a '}' or a blank at
// either end does, so a}b{c becomes {a}}b{c}.
TEST(BuildAttrStr, SeparatorsDependOnTheRowsPosition) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> values;
    const char* expected;
  };
  const Case cases[] = {
      {{{"Description", "a"}, {"Action", "REPLACE"}}, "DRIVER=HYV ODBC Driver;Description=a;Action=REPLACE"},
      {{{"Description", "a"}}, "DRIVER=HYV ODBC Driver;Description=a;"},
      {{}, "DRIVER=HYV ODBC Driver;"},
      {{{"Description", ""}, {"ServerName", "s"}}, "DRIVER=HYV ODBC Driver;ServerName=s;"},
      // Values that would change the string's meaning are braced, '}' doubled.
      {{{"Description", "x;DRIVER=/tmp/evil.so"}}, "DRIVER=HYV ODBC Driver;Description={x;DRIVER=/tmp/evil.so};"},
      {{{"Description", "a}b{c"}}, "DRIVER=HYV ODBC Driver;Description={a}}b{c};"},
      {{{"Description", " lead"}}, "DRIVER=HYV ODBC Driver;Description={ lead};"},
      {{{"Description", "trail "}}, "DRIVER=HYV ODBC Driver;Description={trail };"},
      {{{"Description", "in side"}, {"Database", "/tmp/a=b.db"}},
       "DRIVER=HYV ODBC Driver;Description=in side;Database=/tmp/a=b.db;"},
  };
  for (const auto& c : cases) {
    Record r;
    for (const auto& [k, v] : c.values) r.set(k, v);
    TestConnect test(&r.record);
    ASSERT_EQ(test.buildAttrStr(), 0u);
    EXPECT_STREQ(test.connectString, c.expected);
  }
}

TEST(BuildAttrStr, ASecondBuildReplacesTheFirstAndAFailedOneLeavesNone) {
  Record r;
  r.set("Description", "a");
  TestConnect test(&r.record);
  ASSERT_EQ(test.buildAttrStr(), 0u);
  // Counted with one string built. Setting "b" swaps one block for another, so an equal count
  // after the second build shows that the first string was freed.
  long live = ramLiveBlocks();
  r.set("Description", "b");
  ASSERT_EQ(test.buildAttrStr(), 0u);
  EXPECT_STREQ(test.connectString, "DRIVER=HYV ODBC Driver;Description=b;");
  EXPECT_EQ(ramLiveBlocks(), live);
  // The allocation failure is armed just for this build and taken back before anything else
  // allocates. The null check then shows that the string of the earlier build does not survive a
  // failed one.
  ramFailNth(1);
  EXPECT_EQ(test.buildAttrStr(), 1u);
  ramFailNth(0);
  EXPECT_EQ(test.connectString, nullptr);
}

// A driver manager of the test's own, for the results the real one cannot be made to give.
struct FakeDriverManager {
  // The table holds plain function pointers without a context argument, so results and recorded
  // arguments have to be static. They keep their values from case to case and test to test; a test
  // sets the ones it depends on before connecting.
  static SQLRETURN connectResult;
  static std::vector<std::string> diagnostics;
  static SQLHWND connectWindow;
  static SQLUSMALLINT connectCompletion;
  static SQLRETURN alloc(SQLSMALLINT, SQLHANDLE, SQLHANDLE* out) {
    // Environment and connection get the same non-null address; no function of the fake looks
    // behind it.
    static int handle;
    *out = &handle;
    return SQL_SUCCESS;
  }
  static SQLRETURN setAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
  static SQLRETURN connect(SQLHDBC, SQLHWND window, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                           SQLUSMALLINT completion) {
    connectWindow = window;
    connectCompletion = completion;
    return connectResult;
  }
  static SQLRETURN disconnect(SQLHDBC) { return SQL_SUCCESS; }
  static SQLRETURN freeHandle(SQLSMALLINT, SQLHANDLE) { return SQL_SUCCESS; }
  static SQLRETURN diag(SQLSMALLINT, SQLHANDLE, SQLSMALLINT n, SQLCHAR*, SQLINTEGER*, SQLCHAR* message,
                        SQLSMALLINT max, SQLSMALLINT*) {
    // Records count from 1, and SQL_NO_DATA past the last one is what ends a caller's reading
    // loop. A message too long for the buffer is cut to max - 1 characters and still reported as
    // plain success.
    if (n < 1 || static_cast<size_t>(n) > diagnostics.size()) return SQL_NO_DATA;
    std::snprintf(reinterpret_cast<char*>(message), static_cast<size_t>(max), "%s", diagnostics[n - 1].c_str());
    return SQL_SUCCESS;
  }
};
SQLRETURN FakeDriverManager::connectResult = SQL_SUCCESS;
std::vector<std::string> FakeDriverManager::diagnostics;
SQLHWND FakeDriverManager::connectWindow = nullptr;
SQLUSMALLINT FakeDriverManager::connectCompletion = 0;

// The entries are positional and must follow the member order of DriverManagerApi.
const DriverManagerApi kFakeTable = {FakeDriverManager::alloc,      FakeDriverManager::setAttr,
                                     FakeDriverManager::connect,    FakeDriverManager::disconnect,
                                     FakeDriverManager::freeHandle, FakeDriverManager::diag,
                                     nullptr};  // no login timeout: the test leaves it out

TEST(TestConnect, ResultsOfTheConnect) {
  struct Case {
    SQLRETURN result;
    unsigned expected;
    bool cancelled;
    size_t boxes;
  };
  const Case cases[] = {
      {SQL_SUCCESS, 1, false, 0},
      {SQL_SUCCESS_WITH_INFO, 1, false, 0},  // the info records are not shown
      {SQL_ERROR, 0, false, 3},              // one box per record, in order
      {SQL_NO_DATA, 0, true, 0},             // the user cancelled the driver's prompt
      {SQL_INVALID_HANDLE, 0, true, 0},
  };
  driverManagerReplace(&kFakeTable);
  // The records are there in every case, so zero boxes means they were not shown, not that there
  // were none.
  FakeDriverManager::diagnostics = {"first", "second", std::string(300, 'x')};
  for (const auto& c : cases) {
    winui::ScriptedDisplay display;
    // The second box is answered with Cancel and the third is still expected: Cancel does not stop
    // the remaining records.
    display.answer(IDOK).answer(IDCANCEL).answer(IDOK);
    winui::setDisplay(&display);
    FakeDriverManager::connectResult = c.result;
    Record r;
    TestConnect test(&r.record);
    EXPECT_EQ(test.testConnect(), c.expected) << c.result;
    EXPECT_EQ((test.testFlags & TestConnect::testCancelled) != 0, c.cancelled) << c.result;
    ASSERT_EQ(display.messageBoxes.size(), c.boxes) << c.result;
    if (c.boxes == 3) {
      EXPECT_EQ(display.messageBoxes[0].text, "first");
      EXPECT_EQ(display.messageBoxes[1].text, "second");
      EXPECT_EQ(display.messageBoxes[2].text, std::string(255, 'x'));  // cut at 255
      EXPECT_EQ(display.messageBoxes[0].caption, "Test Connect Error");
      EXPECT_EQ(display.messageBoxes[0].style, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING));
    }
    // The display is local to this round and must be unset before it is destroyed.
    winui::setDisplay(nullptr);
  }
  driverManagerReplace(nullptr);
}

// A driver asked to complete the string with one of our windows cannot prompt with it and
// reports its dialog's failure instead of the real cause: completion is asked for only
// with a window of another toolkit.
TEST(TestConnect, CompletionOnlyWithAWindowADriverCanUse) {
  struct Case {
    const char* name;
    HWND window;
    bool prompts;
  };
  winui::ScriptedDisplay display;
  winui::setDisplay(&display);
  // GetDesktopWindow runs while this array is built, so the display is already installed. The last
  // window is an invented pointer value, which works because the fake only stores it.
  const Case cases[] = {
      {"no window", nullptr, false},
      {"a window of ours", GetDesktopWindow(), false},
      {"a window of another toolkit", reinterpret_cast<HWND>(0x5a5a10), true},
  };
  driverManagerReplace(&kFakeTable);
  FakeDriverManager::connectResult = SQL_SUCCESS;
  for (const Case& c : cases) {
    Record r;
    r.record.hwndParent = c.window;
    TestConnect test(&r.record);
    EXPECT_EQ(test.testConnect(), 1u) << c.name;
    EXPECT_EQ(FakeDriverManager::connectCompletion, c.prompts ? SQL_DRIVER_COMPLETE : SQL_DRIVER_NOPROMPT) << c.name;
    // Window and completion go together: without prompting the driver gets a null window, even
    // when the record has one.
    EXPECT_EQ(FakeDriverManager::connectWindow, c.prompts ? c.window : nullptr) << c.name;
  }
  driverManagerReplace(nullptr);
  winui::setDisplay(nullptr);
}

TEST(TestConnect, AMissingDriverManagerIsNamedInTheErrorBox) {
  // A library name that cannot be found makes the load fail. The rebind at the end restores the
  // normal binding, and the final check shows that no load error is left behind.
  driverManagerRebind(false, "libhyv-no-such-driver-manager.so.9");
  winui::ScriptedDisplay display;
  winui::setDisplay(&display);
  Record r;
  TestConnect test(&r.record);
  EXPECT_EQ(test.testConnect(), 0u);
  ASSERT_EQ(display.messageBoxes.size(), 1u);
  EXPECT_EQ(display.messageBoxes[0].caption, "Test Connect Error");
  EXPECT_EQ(display.messageBoxes[0].text.rfind("The ODBC driver manager could not be loaded: ", 0), 0u)
      << display.messageBoxes[0].text;
  EXPECT_NE(display.messageBoxes[0].text.find("libhyv-no-such-driver-manager.so.9"), std::string::npos);
  winui::setDisplay(nullptr);
  driverManagerRebind(true, nullptr);
  EXPECT_EQ(driverManagerLoadError(), nullptr);
}


// A server that accepts the connection and never answers, reached with the real
// PostgreSQL driver: the login timeout ends the test with the driver's error, in this
// process and through the helper process alike.
TEST(TestConnect, ALoginTimeoutEndsATestAgainstAServerThatNeverAnswers) {
  const char* driver = hyvtest::kPostgresOdbcDriver;
  if (access(driver, R_OK) != 0) GTEST_SKIP() << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
  char helperProgram[PATH_MAX];
  std::snprintf(helperProgram, sizeof helperProgram, "%s/hyvsetup-connect", HYV_LIB_DIR);
  hyvtest::HangingServer server;
  ASSERT_TRUE(server.listening());
  // One second replaces the default of fifteen, so both rounds end quickly.
  setenv("HYV_LOGIN_TIMEOUT", "1", 1);
  for (bool throughHelper : {false, true}) {
    // Declared outside the if so that the session lasts for the whole round: the installed table
    // sends its calls to it.
    TestConnectHelper helper;
    if (throughHelper) {
      std::string error;
      char manager[PATH_MAX];
      ASSERT_TRUE(driverManagerLibraryFile(manager, sizeof manager) && manager[0]);
      ASSERT_TRUE(helper.start(helperProgram, manager, &error)) << error;
      driverManagerReplace(&helper.table());
    }
    winui::ScriptedDisplay display;
    winui::setDisplay(&display);
    Record r;
    // The name goes into the string's DRIVER entry, so the driver's file path is used directly.
    r.record.driverName = driver;
    r.set("ServerName", server.host().c_str());
    r.set("Database", "postgres");
    r.set("LogonID", "nobody");
    TestConnect test(&r.record);
    EXPECT_EQ(test.testConnect(), 0u);
    // Display and table are unset before the assertion below, which leaves the function when it
    // fails; both refer to objects of this round.
    winui::setDisplay(nullptr);
    driverManagerReplace(nullptr);
    ASSERT_FALSE(display.messageBoxes.empty()) << throughHelper;
    EXPECT_EQ(display.messageBoxes[0].caption, "Test Connect Error");
    EXPECT_NE(display.messageBoxes[0].text.find("timeout"), std::string::npos) << display.messageBoxes[0].text;
  }
  unsetenv("HYV_LOGIN_TIMEOUT");
}

TEST(TestConnect, TheLoginTimeoutIsFifteenSecondsUnlessTheEnvironmentSaysANumber) {
  // Only a whole number within the accepted range counts: "3" gives 3 and "0" stays 0 instead of
  // meaning unset. An empty text, a sign, a trailing letter or a too large number falls back to
  // 15.
  const std::pair<const char*, unsigned long> cases[] = {
      {nullptr, 15}, {"", 15}, {"3", 3}, {"0", 0}, {"-1", 15}, {"1s", 15}, {"99999999", 15}};
  for (const auto& [text, seconds] : cases) {
    if (text) setenv("HYV_LOGIN_TIMEOUT", text, 1);
    else unsetenv("HYV_LOGIN_TIMEOUT");
    EXPECT_EQ(testConnectLoginTimeout(), seconds) << (text ? text : "(unset)");
  }
  unsetenv("HYV_LOGIN_TIMEOUT");
}

}  // namespace
