// Editing and saving in the real sheet, through the installer, as a user meets it: a
// refused save is explained at the field at fault and tried again once mended, the
// field being typed in is never disabled, Apply Now follows the edits, and the status
// line says what a save or a test did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <functional>
#include <string>
#include <vector>

#include "kqutl16/profile_store.h"
#include "sheet_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::controlText;
using hyvtest::entry;
using hyvtest::OdbcSandbox;
using hyvtest::pageControl;
using hyvtest::ScriptScope;

// Reads the last window of the scene, which is the sheet only while nothing is open on top of it.
// Call it from a then() step, since the sheet exists only while configDataSource runs. Pages count
// from 0, so page(1) makes this return 1.
int activeTab() { return winui::buildScene().windows.back().activeTab; }
int focusedId() { return GetDlgCtrlID(GetFocus()); }
bool applyNowEnabled() { return IsWindowEnabled(GetDlgItem(GetActiveWindow(), IDAPPLY_NOW)); }

// The whole script is queued first and plays inside the modal configDataSource call, so the
// lambdas run there and hand their findings back through captured references. A bad name is
// refused on OK, then mended, and each row saves it in another way.
TEST(SheetSaving, ARefusedNameIsFocusedAndTheSaveIsTriedAgainOnceMended) {
  struct Case {
    const char* confirm;
    std::function<void(winui::ScriptedDisplay&)> press;
    BOOL result;
  };
  // The result is that of closing the sheet, not of writing. The Apply Now row therefore expects
  // FALSE, as it leaves by Cancel, although the entry must already be in the file.
  const Case cases[] = {
      {"OK", [](auto& d) { d.ok(); }, TRUE},
      {"Apply Now", [](auto& d) { d.applyNow().cancel(); }, FALSE},
      // Leaving the page checks the mended values again and lets the page go; it writes
      // nothing (the edits stay pending for OK).
      {"a page change", [](auto& d) { d.page(1).then([] { EXPECT_EQ(activeTab(), 1); }).ok(); }, TRUE},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ScriptScope scope;
    int focusAfterRefusal = 0;
    // The description is typed before the refusal and never touched again, so finding it in the
    // file later shows that a refused save keeps the other fields.
    scope.display.type(401, "bad[").type(402, "typed").ok().then([&] { focusAfterRefusal = focusedId(); });
    // type() adds to what a field holds, while replace() puts new text in its place, so the
    // refused bracket goes away here.
    scope.display.replace(401, "mended");
    c.press(scope.display);
    EXPECT_EQ(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()), c.result) << c.confirm;
    EXPECT_EQ(focusAfterRefusal, 401) << c.confirm;
    // An exact count shows that the second save raised no complaint. It is an ASSERT because the
    // next check indexes the first box.
    ASSERT_EQ(scope.display.messageBoxes.size(), 1u) << c.confirm;
    EXPECT_EQ(scope.display.messageBoxes[0].text.rfind("Invalid data source name.", 0), 0u);
    EXPECT_EQ(entry(sandbox, "mended", "Description"), "typed") << c.confirm;
  }
}

// The faulty values come in with the request and not from the keyboard, so they reach the sheet
// even where typing would filter them, as with letters in the port.
TEST(SheetSaving, ARefusedValueIsNamedAndItsFieldTakesTheFocusOnItsPage) {
  struct Case {
    std::string attribute;
    int tab, control;
    const char* key;
    std::string message;
  };
  const char* lineBreak = "a value cannot hold a line break";
  // Tab and control say where the user must land: a fault on page 1 has to bring that page forward
  // even though the sheet opened on page 0. The port rows probe both sides of 1 to 65535, a
  // non-number and an empty value.
  const Case cases[] = {
      {"UID=ab\ncd", 1, 301, "LogonID", std::string("The value of Logon ID is refused: ") + lineBreak},
      {"DESC=a\nb", 0, 402, "Description", std::string("The value of Description is refused: ") + lineBreak},
      {"ASCT=" + std::string(300, 'x'), 1, 353, "AddStringToCreateTable",
       "The value of Create table suffix is refused: a value cannot be longer than 255 bytes (this one has 300)"},
      {"PORT=http", 0, 327, "TcpPort", "The value of Port is refused: 'http' is not a number from 1 to 65535"},
      {"PORT=70000", 0, 327, "TcpPort", "The value of Port is refused: '70000' is not a number from 1 to 65535"},
      {"PORT=0", 0, 327, "TcpPort", "The value of Port is refused: '0' is not a number from 1 to 65535"},
      {"PORT=", 0, 327, "TcpPort", "The value of Port is refused: a value is needed (1 to 65535)"},
      {"QBS=1x", 1, 311, "QueryBlockSize", "The value of Query block size is refused: '1x' is not a number from 1 to 64"},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=rv", "DESC=kept"}));
    ScriptScope scope;
    // Neither starting value matches a row, so a look that never ran fails the checks below.
    int tab = -1, focus = 0;
    scope.display.ok().then([&] {
      tab = activeTab();
      focus = focusedId();
    });
    // One mended value serves every row: 42 is valid as text, as a port and as a block size from 1
    // to 64. The second OK must then go through.
    scope.display.replace(c.control, "42").ok();
    EXPECT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=rv", c.attribute}, GetDesktopWindow())) << c.attribute;
    ASSERT_EQ(scope.display.messageBoxes.size(), 1u) << c.attribute;
    EXPECT_EQ(scope.display.messageBoxes[0].text, c.message + ". Nothing was written.");
    EXPECT_EQ(tab, c.tab) << c.attribute;
    EXPECT_EQ(focus, c.control) << c.attribute;
    EXPECT_EQ(entry(sandbox, "rv", c.key), "42") << c.attribute;
  }
}

// The first OK meets a held lock and fails, the lock is let go, and the second OK must write the
// same edit without its being typed again.
TEST(SheetSaving, AFailedWriteShowsTheInstallerErrorsReason) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=held", "DESC=before"}));
  char real[PATH_MAX];
  // The expected message and the lock's name are both built from the resolved path, so a symbolic
  // link in the sandbox's path cannot make them differ.
  ASSERT_NE(realpath(sandbox.userIni().c_str(), real), nullptr);
  const std::string lock = std::string(real) + ".lock";
  // A wait of 200 is what the message reports as 0.2 s, and it keeps the refused write short. It
  // is set to -1 right after the run, before an ASSERT could leave the test and pass the short
  // wait on to later ones.
  profileStoreSetLockWait(200);
  int holder = -1;
  ScriptScope scope;
  // Another program holds the profile's lock while OK writes; once it lets go, OK again.
  scope.display.then([&] {
    // There is no O_CREAT, so this relies on the lock file being there already. A flock belongs to
    // the open file description, which lets a second open in this same process stand in for
    // another program.
    holder = open(lock.c_str(), O_RDWR);
    flock(holder, LOCK_EX);
  });
  // Closing the only descriptor of that open releases the lock between the two presses of OK.
  scope.display.replace(402, "after").ok().then([&] { close(holder); }).ok();
  EXPECT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=held"}, GetDesktopWindow()));
  profileStoreSetLockWait(-1);
  ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
  EXPECT_EQ(scope.display.messageBoxes[0].text,
            "The data source could not be written to the ODBC profile: Cannot lock " + std::string(real) +
                ": another program is changing it (waited 0.2 s). The sheet keeps your changes; OK or Apply Now "
                "tries again.");
  EXPECT_EQ(entry(sandbox, "held", "Description"), "after");
}

TEST(SheetSaving, ThePortTakesDigitsOnlyWhenTyped) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  std::string port;
  // The letter and the dash are dropped and the digits keep their order, so 8a0-8 leaves 808. The
  // text is read before Cancel, while the page still exists.
  scope.display.replace(327, "8a0-8").then([&] { port = controlText(pageControl(327)); }).cancel();
  configDataSource(ODBC_ADD_DSN, {"DSN=port"}, GetDesktopWindow());
  EXPECT_EQ(port, "808");
}

// A data source with both a location and a database starts in conflict: 310 and 308 form one
// group, shut out while 355 holds text. The group may be disabled only once the focus has left it,
// not while the user is still inside.
TEST(GeneralPage, TheFieldBeingTypedInIsNeverDisabledUnderTheUser) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=ld", "LOC=LOC1", "DB=/tmp/x.db"}));
  ScriptScope scope;
  // Each flag starts as the opposite of what is expected, so a step that was skipped cannot pass.
  bool emptyEnabled = false, emptyFocused = false, leftEnabled = true, collectionEnabled = true;
  std::string retyped;
  // Emptying 310 must leave it enabled and focused. Two Tabs then leave the group and both its
  // fields go grey, until emptying 355 lets LOC2 be typed.
  scope.display.replace(310, "")
      .then([&] {
        emptyEnabled = IsWindowEnabled(pageControl(310));
        emptyFocused = focusedId() == 310;
      })
      .key(winui::kKeyTab)  // into Collection, of the same group
      .key(winui::kKeyTab)  // out of the group: the exclusion settles
      .then([&] {
        leftEnabled = IsWindowEnabled(pageControl(310));
        collectionEnabled = IsWindowEnabled(pageControl(308));
      })
      .replace(355, "")
      .replace(310, "LOC2")
      .then([&] { retyped = controlText(pageControl(310)); })
      .cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=ld"}, GetDesktopWindow());
  EXPECT_TRUE(emptyEnabled);
  EXPECT_TRUE(emptyFocused);
  EXPECT_FALSE(leftEnabled);
  EXPECT_FALSE(collectionEnabled);
  EXPECT_EQ(retyped, "LOC2");

  // Retyping a location while the database holds text: nothing typed is lost.
  ScriptScope again;
  // The first run was cancelled, so the stored location and database are unchanged. The new
  // scope's display replaces the earlier one, and LOC3 differs from LOC2 so that a stale reading
  // would show.
  again.display.replace(310, "LOC3").then([&] { retyped = controlText(pageControl(310)); }).cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=ld"}, GetDesktopWindow());
  EXPECT_EQ(retyped, "LOC3");
}

TEST(SheetSaving, ApplyNowIsEnabledByEachEditAndDisabledByAnApply) {
  struct Case {
    const char* edit;
    int page;
    std::function<void(winui::ScriptedDisplay&)> first, second;
  };
  // The second edit must differ from what was just applied, hence x then y, or SBCS then MBCS. The
  // second click on the check box puts it back to its first state and must still count as an edit.
  const Case cases[] = {
      {"a text", 0, [](auto& d) { d.type(402, "x"); }, [](auto& d) { d.type(402, "y"); }},
      {"the name", 0, [](auto& d) { d.type(401, "x"); }, [](auto& d) { d.type(401, "y"); }},
      {"a list", 1, [](auto& d) { d.pick(341, "SBCS"); }, [](auto& d) { d.pick(341, "MBCS"); }},
      {"a check box", 1, [](auto& d) { d.click(348); }, [](auto& d) { d.click(348); }},
      {"a Bind page text", 2, [](auto& d) { d.type(309, "X"); }, [](auto& d) { d.type(309, "Y"); }},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=an"}));
    ScriptScope scope;
    std::vector<bool> seen;
    // Queued four times: on the untouched page, after the first edit, after the apply and after
    // the second edit. That gives the expected false, true, false, true.
    auto look = [&] { seen.push_back(applyNowEnabled()); };
    scope.display.page(c.page).then(look);
    c.first(scope.display);
    scope.display.then(look).applyNow().then(look);
    c.second(scope.display);
    scope.display.then(look).cancel();
    configDataSource(ODBC_CONFIG_DSN, {"DSN=an"}, GetDesktopWindow());
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true})) << c.edit;
  }
}

// OK applies every page that was shown, and the data source is written once: the General
// page's write carries them all.
TEST(SheetSaving, OkWritesTheDataSourceOnceHoweverManyPagesWereShown) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=once"}));
  ScriptScope scope;
  // Edits sit on pages 1 and 2, and page 3 is shown without one, so OK has both changed and
  // unchanged pages to apply.
  scope.display.page(1).replace(301, "UID1").page(2).replace(309, "PKG1").page(3).ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=once"}, GetDesktopWindow()));
  // A save leaves one status text, so a single entry in this list is the evidence that the pages
  // did not each write.
  EXPECT_EQ(scope.display.statusTexts, std::vector<std::string>{"Saved to " + sandbox.userIni()});
  EXPECT_EQ(entry(sandbox, "once", "LogonID"), "UID1");
  EXPECT_EQ(entry(sandbox, "once", "Package"), "PKG1");
}

TEST(SheetSaving, TheStatusLineSaysWhereItSavedAndThatTheTestConnected) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=st", "DB=" + sandbox.sampleDatabase()}));
  ScriptScope scope;
  scope.display.replace(402, "applied").applyNow().click(351).cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=st"}, GetDesktopWindow());
  const std::string saved = "Saved to " + sandbox.userIni();
  // The first saved line comes from Apply Now and the second from pressing 351, which saves before
  // it tests. The order matters, as the whole list is compared.
  EXPECT_EQ(scope.display.statusTexts,
            (std::vector<std::string>{saved, saved, "Testing the connection... (Esc ends the test)",
                                      "Saved and tested: connection established"}));
}

}  // namespace
