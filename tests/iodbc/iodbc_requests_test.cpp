// Requests through iODBC's installer in a program that links neither the setup library
// nor an installer, as iODBC's administrator does: iODBC loads the setup library for
// each request and unloads it afterwards.
#include "iodbc_fixture.h"

namespace {

using hyvtest::InstallerError;
using hyvtest::IodbcTest;

// Each data source lands in the file of its kind, and stays out of the other.
TEST_F(IodbcTest, UserAndSystemDataSourcesLandInTheirOwnFiles) {
  struct Case {
    WORD add, configure, remove;
    bool system;
  };
  const Case cases[] = {
      {ODBC_ADD_DSN, ODBC_CONFIG_DSN, ODBC_REMOVE_DSN, false},
      {ODBC_ADD_SYS_DSN, ODBC_CONFIG_SYS_DSN, ODBC_REMOVE_SYS_DSN, true},
  };
  for (const Case& c : cases) {
    std::string mine = c.system ? systemIni() : userIni();
    std::string other = c.system ? userIni() : systemIni();
    ASSERT_TRUE(request(c.add, {"DSN=Sales", "DESC=first", "SRVR=db1"})) << c.system;
    EXPECT_EQ(hyvtest::entry(mine, "Sales", "Description"), "first") << c.system;
    EXPECT_EQ(hyvtest::entry(mine, "Sales", "ServerName"), "db1") << c.system;
    EXPECT_EQ(hyvtest::entry(other, "Sales", "Description"), "<no section>") << c.system;

    ASSERT_TRUE(request(c.configure, {"DSN=Sales", "DESC=second"})) << c.system;
    EXPECT_EQ(hyvtest::entry(mine, "Sales", "Description"), "second") << c.system;
    EXPECT_EQ(hyvtest::entry(mine, "Sales", "ServerName"), "db1") << c.system;  // kept
    EXPECT_EQ(hyvtest::entry(other, "Sales", "Description"), "<no section>") << c.system;

    ASSERT_TRUE(request(c.remove, {"DSN=Sales"})) << c.system;
    EXPECT_EQ(hyvtest::entry(mine, "Sales", "Description"), "<no section>") << c.system;
  }
}

// The silent requests' refusals hold under iODBC too: a configure of a name that only
// the other scope holds, and a value outside its row's range or choices; nothing is
// written and the error names the cause.
TEST_F(IodbcTest, SilentRequestsRefuseAShadowCopyAndValuesOutsideTheirRules) {
  ASSERT_TRUE(request(ODBC_ADD_SYS_DSN, {"DSN=SysOnly", "DESC=shared"}));
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=Mine", "DESC=mine"}));
  struct Case {
    WORD request;
    std::vector<std::string> elements;
    DWORD code;
    const char* mentions;
  };
  const Case cases[] = {
      {ODBC_CONFIG_DSN, {"DSN=SysOnly", "DESC=copy"}, ODBC_ERROR_REQUEST_FAILED, "only among the system data sources"},
      {ODBC_CONFIG_SYS_DSN, {"DSN=Mine", "DESC=copy"}, ODBC_ERROR_REQUEST_FAILED, "only among the user data sources"},
      {ODBC_CONFIG_DSN, {"DSN=Mine", "PORT=99999"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "TcpPort: '99999'"},
      {ODBC_ADD_DSN, {"DSN=New", "PROT=CARRIER-PIGEON"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "Protocol"},
  };
  for (const Case& c : cases) {
    const std::string user = hyvtest::readFile(userIni()), system = hyvtest::readFile(systemIni());
    EXPECT_FALSE(request(c.request, c.elements)) << c.mentions;
    auto found = errors();
    ASSERT_FALSE(found.empty()) << c.mentions;
    EXPECT_EQ(found[0].code, c.code) << found[0].message;
    EXPECT_NE(found[0].message.find(c.mentions), std::string::npos) << found[0].message;
    EXPECT_EQ(hyvtest::readFile(userIni()), user) << c.mentions;
    EXPECT_EQ(hyvtest::readFile(systemIni()), system) << c.mentions;
  }
}

// A configure keeps every entry the table does not write, however many there are.
TEST_F(IodbcTest, AConfigureKeepsEveryOtherEntryOfTheSection) {
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=Many", "DESC=first"}));
  std::string text = hyvtest::readFile(userIni());
  for (int i = 0; i < 300; ++i) text += "ForeignKeyNumber" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
  hyvtest::writeFile(userIni(), text);
  ASSERT_TRUE(request(ODBC_CONFIG_DSN, {"DSN=Many", "QBS=16"}));
  EXPECT_EQ(hyvtest::entry(userIni(), "Many", "QueryBlockSize"), "16");
  for (int i : {0, 150, 299})
    EXPECT_EQ(hyvtest::entry(userIni(), "Many", "ForeignKeyNumber" + std::to_string(i)), "value" + std::to_string(i));
}

// iODBC reads the posted text after the setup library has returned and been unloaded:
// it must come back whole, whatever the request lacked.
TEST_F(IodbcTest, PostedErrorsAreReadBackIntact) {
  struct Case {
    WORD code;
    std::vector<std::string> elements;
    const char* expectedText;
  };
  const Case cases[] = {
      {ODBC_ADD_DSN, {"DSN=bad[name", "DESC=x"}, "bad[name"},
      {ODBC_ADD_DSN, {"DESC=no name at all"}, "name"},
      {ODBC_CONFIG_DSN, {"DSN=line", std::string("DESC=a\nb")}, "Description"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(request(c.code, c.elements));
    // Ours comes first; iODBC adds its own "Request failed" behind it.
    std::vector<InstallerError> found = errors();
    ASSERT_GE(found.size(), 1u) << c.expectedText;
    const InstallerError& ours = found.front();
    EXPECT_NE(ours.message.find(c.expectedText), std::string::npos) << ours.message;
    EXPECT_GE(ours.code, 1u);
    EXPECT_LE(ours.code, 22u);
    for (const InstallerError& e : found)
      for (unsigned char ch : e.message) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << e.message;  // no garbage
  }
}

}  // namespace
