#include "driver/bind_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/server_test_support.h"

namespace {

using servertest::ServerTest;

// Compared byte for byte. The double blanks before /host and /l are expected: the literal before
// them ends in a blank and the next one begins with one.
const std::string kDefaultMvs =
    " /button DEFAULT  /host MVSSPC  /l LOC1 /resourcerelease DEALLOCATION /stringdelimiter SINGLE_QUOTE"
    " /decimaldelimiter PERIOD /decimalprecision 15 /collection VELDRAMONT00 /package DEF00 /d DEF00"
    " /isolationlevel CURSOR_STABILITY /dynamicsections 32 /defaultchar SYSTEM_DEFAULT";

class BindSequenceTest : public ServerTest {
 public:
  void SetUp() override {
    ServerTest::SetUp();
    // An assertion, because without the loaded library every later check would fail for the wrong
    // reason.
    ASSERT_EQ(loadServerLibraries(), 0u);
  }
  // Runs the sequence with a logon as the fixture's user.
  void bindAsUser(const char* password = servertest::kPassword) {
    // The logon answers must be queued first: bindPackages returns only after the logon dialog has
    // ended.
    scriptLogon(servertest::kUser, password);
    bindPackages(nullptr);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& box : display_.messageBoxes) t.push_back(box.text);
    return t;
  }
  bool nothingSent() const { return !std::filesystem::exists(standinFile("received.log")); }
};

TEST_F(BindSequenceTest, SendsTheExactLinesForEachHostAndEndsSilently) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> profile;
    std::vector<std::string> removed;
    std::vector<std::string> lines;
    std::string catalogued;  // the start of the package's catalogue line
  };
  // Each case lists only the entries it changes. The empty Location of the second selects UDB, so
  // SAMPLEDB appears under both /l and /collection. In the third, the missing GrantExecute drops
  // /grantexecute although a grantee is named; in the fourth, " 1x" reads as 1 and SOMEONE gets
  // the grant.
  const Case cases[] = {
      {"MVSSPC with the defaults",
       {},
       {},
       {kDefaultMvs, " /button BIND  /action REPLACE /d DEF00 /l LOC1 /grantexecute PUBLIC",
        " /button CLEAN  /d DEF00"},
       "location=LOC1 collection=VELDRAMONT00 package=DEF00 owner=ALICE"},
      {"UDB, a package owner, no execute authority",
       {{"Location", ""}, {"Database", "SAMPLEDB"}, {"PackageOwner", "OWNER1"}, {"GrantExecute", "0"},
        {"Package", "PKG2"}, {"Action", "ADD"}, {"DecimalPrecision", "31"}},
       {},
       {" /button DEFAULT  /host UDB  /l SAMPLEDB /resourcerelease DEALLOCATION /packageowner OWNER1"
        " /stringdelimiter SINGLE_QUOTE /decimaldelimiter PERIOD /decimalprecision 31 /collection SAMPLEDB"
        " /package PKG2 /d PKG2 /isolationlevel CURSOR_STABILITY /dynamicsections 32"
        " /defaultchar SYSTEM_DEFAULT",
        " /button BIND  /action ADD /d PKG2 /l SAMPLEDB", " /button CLEAN  /d PKG2"},
       "location=SAMPLEDB collection=SAMPLEDB package=PKG2 owner=OWNER1"},
      {"no GrantExecute entry, a named grantee",
       {{"GrantAuthid", "SOMEONE"}},
       {"GrantExecute"},
       {kDefaultMvs, " /button BIND  /action REPLACE /d DEF00 /l LOC1", " /button CLEAN  /d DEF00"},
       "location=LOC1 collection=VELDRAMONT00 package=DEF00"},
      {"GrantExecute read as atoi reads it",
       {{"GrantExecute", " 1x"}, {"GrantAuthid", "SOMEONE"}},
       {},
       {kDefaultMvs, " /button BIND  /action REPLACE /d DEF00 /l LOC1 /grantexecute SOMEONE",
        " /button CLEAN  /d DEF00"},
       "location=LOC1 collection=VELDRAMONT00 package=DEF00"},
  };
  for (const Case& c : cases) {
    resetCase();
    setProfile(c.profile);
    // Removing a key tests a missing entry, which setting it to an empty value would not.
    for (const auto& key : c.removed) removeProfileKey(key);
    bindAsUser();
    EXPECT_EQ(received(), c.lines) << c.name;
    EXPECT_TRUE(display_.messageBoxes.empty()) << c.name << ": " << (texts().empty() ? "" : texts()[0]);
    auto catalogue = servertest::fileLines(standinFile("packages"));
    ASSERT_EQ(catalogue.size(), 1u) << c.name;
    // rfind from position 0 is zero only when the line starts with the expected text.
    EXPECT_EQ(catalogue[0].rfind(c.catalogued, 0), 0u) << catalogue[0];
    EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed)) << c.name;
  }
}

// The logon reads Location into its 64-byte field; the bind lines still carry the whole
// value (the installer's cache must not hand the cut copy on).
TEST_F(BindSequenceTest, ALocationLongerThanTheLogonsFieldIsBoundWhole) {
  const std::string location(100, 'L');
  setProfile({{"Location", location}});
  bindAsUser();
  EXPECT_TRUE(display_.messageBoxes.empty());
  auto lines = received();
  ASSERT_EQ(lines.size(), 3u);
  // The name of the next option is part of the search, so a location cut short cannot match.
  EXPECT_NE(lines[0].find(" /l " + location + " /resourcerelease "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" /l " + location + " /grantexecute "), std::string::npos) << lines[1];
}

TEST_F(BindSequenceTest, CancelAtLogonShowsTheNoLogonMessageAndSendsNothing) {
  // Queued before the call, since the dialog runs inside bindPackages.
  display_.click(346);
  bindPackages(nullptr);
  ASSERT_EQ(display_.messageBoxes.size(), 1u);
  EXPECT_EQ(display_.messageBoxes[0].text, "No logon took place, so the packages were not bound.");
  EXPECT_EQ(display_.messageBoxes[0].caption, "Server Logon and Bind");
  EXPECT_EQ(display_.messageBoxes[0].style, static_cast<UINT>(MB_OK));
  EXPECT_TRUE(nothingSent());
}

TEST_F(BindSequenceTest, ARefusedLogonShowsTheServersTextThenTheNoLogonMessage) {
  bindAsUser("wrong");
  // The order is checked too: the first box appears during the logon, the second once
  // runLogonDialog has returned something other than 1.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "HYV30100E Security check failed for user ALICE: user id or password not valid.",
                         "No logon took place, so the packages were not bound."}));
  EXPECT_TRUE(nothingSent());
}

TEST_F(BindSequenceTest, AFailedRequestShowsTheBindLibrarysTextAndStops) {
  struct Case {
    std::map<std::string, std::string> profile;
    // Counts the refused line as well: "16" is refused in DEFAULT, so 1 line arrives; "MERGE"
    // passes DEFAULT and is refused in BIND, so 2 arrive. CLEAN is not sent in either case.
    size_t sent;
    std::string text;
  };
  const Case cases[] = {
      {{{"DecimalPrecision", "16"}}, 1, "HYV3103E The value \"16\" of option /decimalprecision is not valid."},
      {{{"Action", "MERGE"}}, 2, "HYV3103E The value \"MERGE\" of option /action is not valid."},
  };
  for (const Case& c : cases) {
    resetCase();
    setProfile(c.profile);
    bindAsUser();
    EXPECT_EQ(received().size(), c.sent);
    EXPECT_EQ(texts(), std::vector<std::string>{c.text});
    ASSERT_FALSE(display_.messageBoxes.empty());
    EXPECT_EQ(display_.messageBoxes[0].caption, "Server Logon and Bind");
    EXPECT_FALSE(std::filesystem::exists(standinFile("packages")));
    EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed));
  }
}

TEST_F(BindSequenceTest, AValueThatCannotBeCarriedIsRefusedBeforeAnythingIsSent) {
  const std::string blank = "The setting %s contains a blank, which a bind request cannot carry. Nothing was sent "
                            "to the server; the packages were not bound.";
  const std::string tooLong = "The bind request does not fit its buffer at the setting %s. Nothing was sent to "
                              "the server; the packages were not bound.";
  // Takes the text by value, so the two templates stay unchanged for the next case.
  auto naming = [](std::string text, const char* key) { return text.replace(text.find("%s"), 2, key); };
  const std::string big(250, 'A');
  struct Case {
    std::map<std::string, std::string> profile;
    std::string text;
  };
  // The GrantAuthid case fails only in the second line, which shows that nothing is sent before
  // all lines are built. In the last case the DEFAULT line stands at 931 bytes after the
  // /isolationlevel literal, so another 250 pass the limit of 1023 and that setting is named, not
  // the three long ones before it.
  const Case cases[] = {
      {{{"Collection", "MY COLL"}}, naming(blank, "Collection")},
      {{{"Collection", "X /collection EVIL"}}, naming(blank, "Collection")},
      {{{"GrantAuthid", "PUBLIC /action ADD"}}, naming(blank, "GrantAuthid")},  // a BIND value
      {{{"Package", "P\tQ"}}, naming(blank, "Package")},
      {{{"Location", ""}, {"Database", "MY DB"}}, naming(blank, "Database")},
      {{{"ResourceRelease", big}, {"StringDelimiter", big}, {"DecimalDelimiter", big}, {"IsolationLevel", big}},
       naming(tooLong, "IsolationLevel")},
  };
  for (const Case& c : cases) {
    resetCase();
    setProfile(c.profile);
    bindAsUser();
    EXPECT_EQ(texts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed));
  }
}

TEST(BindCommandLines, ALineOfExactly1023BytesFitsAndOneMoreDoesNot) {
  // The DEFAULT line with long values and a Collection of n bytes: n is chosen so that
  // the line is 1023 bytes long, then one byte longer, which only its last value shows.
  hyvtest::OdbcSandbox sandbox;
  // This test does not use the fixture, so it sets the section and file names that the builder
  // reads.
  std::snprintf(sharedDsnName, sizeof sharedDsnName, "%s", servertest::kDsn);
  profileFileName = "ODBC.INI";
  for (const auto& [key, value] : servertest::defaultProfile())
    SQLWritePrivateProfileString(servertest::kDsn, key.c_str(), value.c_str(), "ODBC.INI");
  const std::string fill(250, 'B');
  for (const char* key : {"ResourceRelease", "StringDelimiter", "IsolationLevel"})
    SQLWritePrivateProfileString(servertest::kDsn, key, fill.c_str(), "ODBC.INI");
  BindCommandLines lines;
  ASSERT_TRUE(buildBindCommandLines(&lines));
  // The length of the line without its Collection value. With the other values as in kDefaultMvs
  // it is 973, so the loop tries collections of 50 and 51 bytes.
  size_t base = std::strlen(lines.defaults) - std::strlen("VELDRAMONT00");
  for (size_t length : {1023 - base, 1024 - base}) {
    SQLWritePrivateProfileString(servertest::kDsn, "Collection", std::string(length, 'C').c_str(), "ODBC.INI");
    bool fits = length + base <= 1023;
    EXPECT_EQ(buildBindCommandLines(&lines), fits) << length;
    if (fits) EXPECT_EQ(std::strlen(lines.defaults), 1023u);
    else EXPECT_STREQ(lines.setting, "CharSubTypeType");
  }
}

TEST(ReadsAsOne, AsAtoiWouldRead) {
  struct Case {
    const char* value;
    bool one;
  };
  // "-1" has the digit 1 but fails on its sign, and "x1" fails because reading stops before any
  // digit.
  const Case cases[] = {{"1", true},   {" 1", true},  {"+1", true},  {"01", true},  {"1abc", true},
                        {"", false},   {"0", false},  {"-1", false}, {"10", false}, {"x1", false},
                        {"99999999999999999999999", false}};
  for (const Case& c : cases) EXPECT_EQ(readsAsOne(c.value), c.one) << c.value;
}

}  // namespace
