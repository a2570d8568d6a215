// The Bind page in the real sheet, through the installer, with the stand-in server
// client and bind libraries beside the setup library: the Collection box shared with the
// General page, the execute-authority controls, and Bind after edits on two pages.
//
// The stand-ins keep their users file, package catalogue and received lines under the
// setup library's directory (<lib>/.hyvstandin), which the sandbox's demo user shares.
// Each test therefore holds an exclusive lock on a file there for its whole run (test
// processes may run in parallel), saves the three files first and puts them back at the
// end, and uses a user and a package name of its own.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "sheet_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::controlText;
using hyvtest::OdbcSandbox;
using hyvtest::pageControl;
using hyvtest::ScriptScope;

// Must be the directory that the user tool derives from its --home argument, which addUser sets to
// HYV_LIB_DIR.
const std::string kStandinDir = std::string(HYV_LIB_DIR) + "/.hyvstandin";
// The order matters: saved_ holds the contents by the same index, and TearDown pairs them again.
const char* const kStandinFiles[] = {"users", "packages", "received.log"};

// A line end at the end of the text adds no empty line, so "a\nb\n" gives two lines and an empty
// text gives none. The counts of received lines rely on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// SetUp takes the lock, then saves the files, then adds the user; TearDown puts the files back
// before it lets the lock go. In any other order a parallel test process could save or overwrite
// this test's data. The helpers read the files afresh on each call, because the bind library
// changes them while the sheet runs.
class BindPageTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The stand-ins trust only a directory that nobody else may write.
    std::filesystem::create_directories(kStandinDir);
    std::filesystem::permissions(kStandinDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // O_CLOEXEC matters because a flock lock belongs to the open file: a child that inherited the
    // descriptor could hold the lock after this process closed it.
    lock_ = open((kStandinDir + "/tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock_, 0);
    // Waits, without a time limit, until the other test process has finished with the files.
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
    for (const char* name : kStandinFiles) {
      std::string path = kStandinDir + "/" + name;
      // No value means that the file did not exist, which TearDown restores by removing it; an
      // empty string means that it existed and was empty.
      saved_.push_back(std::filesystem::exists(path) ? std::optional(hyvtest::readFile(path)) : std::nullopt);
    }
    // The remainder has at most five digits, so with the letter in front a name has at most six
    // characters.
    std::string tag = std::to_string(getpid() % 100000);
    user_ = "T" + tag;
    package_ = "P" + tag;
    // Comes after the saving, so that putting the users file back also removes this user.
    addUser(user_, password_);
    receivedBefore_ = lines(readStandin("received.log")).size();
  }
  // googletest runs this even when an ASSERT in SetUp has failed, so the loop goes by the number
  // of files saved and leaves alone those that SetUp did not reach.
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      std::string path = kStandinDir + "/" + kStandinFiles[i];
      if (saved_[i]) hyvtest::writeFile(path, *saved_[i]);
      else std::filesystem::remove(path);
    }
    flock(lock_, LOCK_UN);
    close(lock_);
  }

  // The tool takes the password from the first line of its standard input. pclose waits for the
  // tool to end, so the users file is complete on return, and a result of 0 means that it exited
  // with status 0.
  void addUser(const std::string& user, const std::string& password) {
    std::string command = std::string(HYV_LIB_DIR) + "/../bin/hyvstandin-user --home '" + HYV_LIB_DIR +
                          "' add " + user;
    FILE* tool = popen(command.c_str(), "w");
    ASSERT_NE(tool, nullptr);
    std::fprintf(tool, "%s\n", password.c_str());
    ASSERT_EQ(pclose(tool), 0);
  }
  std::string readStandin(const char* name) const {
    std::string path = kStandinDir + "/" + name;
    return std::filesystem::exists(path) ? hyvtest::readFile(path) : "";
  }
  // The lines the bind library received during this test.
  std::vector<std::string> received() const {
    // The smaller of the two counts is used so that a log that has become shorter gives an empty
    // list: with 5 lines remembered and 3 present, both ends of the range are the end.
    auto all = lines(readStandin("received.log"));
    return {all.begin() + static_cast<long>(std::min(receivedBefore_, all.size())), all.end()};
  }
  // The catalogue line of this test's package (in the collection, when one is given),
  // or "".
  std::string catalogued(const std::string& collection = "") const {
    // The spaces at both ends make the search match whole fields: " package=P12 " does not find
    // P123. With a collection given, both fields must stand side by side in this order.
    std::string wanted = (collection.empty() ? "" : " collection=" + collection) + " package=" + package_ + " ";
    for (const auto& line : lines(readStandin("packages")))
      if (line.find(wanted) != std::string::npos) return line;
    return "";
  }
  // Adds the data source "bt" silently with this test's package.
  void addDataSource(std::vector<std::string> extra = {}) {
    std::vector<std::string> attributes = {"DSN=bt", "SRVR=db1.example", "LOC=LOC1", "PCK=" + package_};
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, attributes));
  }
  // Expects the Bind page to be active. Button 323 opens the logon dialog, 345 and 347 are its
  // user and password boxes, and 344 submits them. The user box is replaced rather than typed into
  // because the dialog may already offer a logon id.
  void scriptBind(winui::ScriptedDisplay& display) {
    display.click(323).replace(345, user_).type(347, password_).click(344);
  }
  static std::string entry(const OdbcSandbox& sandbox, const std::string& key) {
    return hyvtest::entry(sandbox, "bt", key);
  }

  int lock_ = -1;
  std::vector<std::optional<std::string>> saved_;
  std::string user_, package_, password_ = "pw4test";
  size_t receivedBefore_ = 0;
};

// Control 308 is the Collection box on both pages, and pageControl reads the one on the active
// page. Each case makes its edits in another order and then checks both boxes, the profile, the
// line sent to the bind library and the catalogue.
TEST_F(BindPageTest, TheLastCollectionEditWinsWhereverItWasMade) {
  struct Case {
    const char* name;
    std::function<void(winui::ScriptedDisplay&)> edits;
    std::string expected;
  };
  const Case cases[] = {
      {"typed on the Bind page, then the General page visited",
       [](auto& d) { d.page(2).replace(308, "BINDCOL").page(0).page(2); }, "BINDCOL"},
      {"typed on the General page before the Bind page is created",
       [](auto& d) { d.replace(308, "GENCOL").page(2); }, "GENCOL"},
      {"typed on the Bind page, then again on the General page",
       [](auto& d) { d.page(2).replace(308, "FIRST").page(0).replace(308, "SECOND").page(2); }, "SECOND"},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    addDataSource();
    ScriptScope scope;
    std::string generalBox, bindBox;
    c.edits(scope.display);
    scope.display.then([&] { bindBox = controlText(pageControl(308)); });
    scriptBind(scope.display);
    scope.display.page(0).then([&] { generalBox = controlText(pageControl(308)); }).ok();
    // Counts again just before the sheet runs, so that the three lines expected below are those of
    // this case alone.
    receivedBefore_ = lines(readStandin("received.log")).size();
    ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow())) << c.name;
    // The message after the check is evaluated only on failure, when the list has a first box to
    // read.
    EXPECT_TRUE(scope.display.messageBoxes.empty()) << c.name << ": " << scope.display.messageBoxes[0].text;
    EXPECT_EQ(bindBox, c.expected) << c.name;
    EXPECT_EQ(generalBox, c.expected) << c.name;
    EXPECT_EQ(entry(sandbox, "Collection"), c.expected) << c.name;
    auto sent = received();
    ASSERT_EQ(sent.size(), 3u) << c.name;
    EXPECT_NE(sent[0].find(" /collection " + c.expected + " /package "), std::string::npos) << sent[0];
    EXPECT_NE(catalogued(c.expected), "") << c.name;
  }
}

// Location is edited on the General page and the owner on the Bind page, and neither is applied
// before the bind. Both must reach the profile and the bind library. Cancelling afterwards takes
// the profile back to LOC1 and no owner, while the catalogue keeps the package bound with the new
// values.
TEST_F(BindPageTest, BindAfterEditingTwoPagesSendsBothPagesValues) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  scope.display.replace(310, "LOCNEW").page(2).replace(320, "OWNERX");
  scriptBind(scope.display);
  std::string savedLocation, savedOwner;
  // The profile is read here, between the bind and the cancel, because the saved values are gone
  // once the sheet has closed.
  scope.display.then([&] {
    savedLocation = entry(sandbox, "Location");
    savedOwner = entry(sandbox, "PackageOwner");
  });
  scope.display.key(winui::kKeyEscape).answer(IDYES);  // discards the edits: Cancel undoes the bind's save
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
  EXPECT_EQ(scope.display.messageBoxes[0].text, "Discard the changes?");
  EXPECT_EQ(savedLocation, "LOCNEW");
  EXPECT_EQ(savedOwner, "OWNERX");
  EXPECT_EQ(entry(sandbox, "Location"), "LOC1");
  EXPECT_EQ(entry(sandbox, "PackageOwner"), "");
  auto sent = received();
  ASSERT_EQ(sent.size(), 3u);
  // Compares only the beginning of the line; what follows /stringdelimiter is left open.
  EXPECT_EQ(sent[0].rfind(" /button DEFAULT  /host MVSSPC  /l LOCNEW /resourcerelease DEALLOCATION"
                          " /packageowner OWNERX /stringdelimiter ", 0), 0u) << sent[0];
  EXPECT_EQ(sent[1], " /button BIND  /action REPLACE /d " + package_ + " /l LOCNEW /grantexecute PUBLIC");
  // No collection was given to addDataSource, so the default one appears here.
  EXPECT_EQ(catalogued().rfind("location=LOCNEW collection=VELDRAMONT00 package=" + package_ + " owner=OWNERX", 0), 0u)
      << catalogued();
}

// Two boxes are expected in this order: the server's refusal, then the notice that comes when the
// logon is given up. Neither a received line nor a catalogue entry may result.
TEST_F(BindPageTest, AWrongPasswordShowsTheServersMessageAndBindsNothing) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  scope.display.page(2).click(323).replace(345, user_).type(347, "wrong").click(344).cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  std::vector<std::string> texts;
  for (const auto& box : scope.display.messageBoxes) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "HYV30100E Security check failed for user " + user_ + ": user id or password not valid.",
                       "No logon took place, so the packages were not bound."}));
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(catalogued(), "");
}

// Box 316 is clicked twice, with a look at both controls before, between and after, and one more
// look after leaving the page and returning while the box is unchecked. The second click restores
// the first state, so GrantExecute is saved as 1.
TEST_F(BindPageTest, TheGranteeControlsFollowTheGrantExecuteBox) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  std::vector<std::pair<bool, bool>> seen;  // (349, 350) enabled
  auto look = [&] { seen.emplace_back(IsWindowEnabled(pageControl(349)), IsWindowEnabled(pageControl(350))); };
  scope.display.page(2).then(look)
      .click(316).then(look)   // unchecked: both disabled at once
      .page(0).page(2).then(look)  // coming back re-applies the rule
      .click(316).then(look)
      .ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow()));
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {false, false}, {true, true}}));
  EXPECT_EQ(entry(sandbox, "GrantExecute"), "1");
}

// The edits are made on page 1 and the bind starts from page 2 without Apply. The logon dialog
// must already offer the edited id, so the script types only the password.
TEST_F(BindPageTest, BindSavesEveryPageFirstAndOffersTheEditedLogonId) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  std::string offered;
  std::vector<std::string> saved;
  scope.display.page(1).replace(301, user_).pick(317, "REPEATABLE_READ").page(2).click(323)
      .then([&] { offered = controlText(GetDlgItem(GetActiveWindow(), 345)); })
      .type(347, password_).click(344)
      .then([&] { saved = {entry(sandbox, "LogonID"), entry(sandbox, "IsolationLevel")}; })
      .cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  EXPECT_TRUE(scope.display.messageBoxes.empty());
  EXPECT_EQ(offered, user_);
  EXPECT_EQ(saved, (std::vector<std::string>{user_, "REPEATABLE_READ"}));
  auto sent = received();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].find(" /isolationlevel REPEATABLE_READ "), std::string::npos) << sent[0];
  ASSERT_FALSE(scope.display.statusTexts.empty());
  EXPECT_EQ(scope.display.statusTexts.back(), "Packages bound to LOC1");
}

// Button 323 is clicked only once: after the refusal the same logon dialog takes the second
// password. One message box in all shows that the retry succeeded and that the logon was not given
// up.
TEST_F(BindPageTest, AWrongPasswordMayBeRetriedAndOnlyACancelGivesUp) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  scope.display.page(2).click(323).replace(345, user_).type(347, "wrong").click(344)
      .type(347, password_).click(344).cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
  EXPECT_NE(scope.display.messageBoxes[0].text.find("Security check failed"), std::string::npos);
  EXPECT_NE(catalogued(), "");
}

// The data source is added without SRVR, so the address is all the bind has to go by. ServerName
// must still be empty afterwards: the address may not be copied into it.
TEST_F(BindPageTest, ADataSourceWithoutServerNameIsBoundAtItsIpAddress) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=bt", "LOC=LOC1", "IP=db2.example", "PCK=" + package_}));
  ScriptScope scope;
  scope.display.page(2);
  scriptBind(scope.display);
  scope.display.cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  // Any box is a failure here, and reporting its text shows why the bind did not go through.
  for (const auto& box : scope.display.messageBoxes) ADD_FAILURE() << box.text;
  EXPECT_EQ(entry(sandbox, "ServerName"), "");
  EXPECT_NE(catalogued(), "");
}

// The bracket makes the name typed in box 401 invalid, so the save that comes before the logon is
// refused. The number of dialogs is taken once the sheet is up; exactly one more may start, the
// message box, and nothing may reach the bind library.
TEST_F(BindPageTest, ARefusedSaveStopsTheBind) {
  OdbcSandbox sandbox;
  addDataSource();
  ScriptScope scope;
  size_t dialogsBefore = 0;
  scope.display.then([&] { dialogsBefore = scope.display.modalsStarted.size(); })
      .replace(401, "bad[").page(2).click(323).cancel();
  configDataSource(ODBC_CONFIG_DSN, {"DSN=bt"}, GetDesktopWindow());
  ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
  EXPECT_EQ(scope.display.messageBoxes[0].text.rfind("Invalid data source name.", 0), 0u);
  EXPECT_EQ(scope.display.modalsStarted.size(), dialogsBefore + 1) << "only the message box, no logon dialog";
  EXPECT_TRUE(received().empty());
}

}  // namespace
