#include "kqutl16/profile.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstring>
#include <string>

#include "kqutl16/installer.h"
#include "private_odbc_ini_test_support.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so nothing is written unless the private ini is in
  // place.
  void SetUp() override { ASSERT_TRUE(ini_.ready()); }
  void TearDown() override { installerReplace(nullptr); }
  PrivateOdbcIni ini_;
};

TEST_F(ProfileTest, ReadsThroughTheRealInstaller) {
  // Longer than the largest size used below, so the 256-byte read must cut it to 255 characters
  // and a NUL.
  const std::string longValue(300, 'v');
  ASSERT_TRUE(SQLWritePrivateProfileString("Dsn", "Server", "db.example", "ODBC.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("Dsn", "Long", longValue.c_str(), "ODBC.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("Dsn", "Empty", "", "ODBC.INI"));

  struct Case {
    const char* key;
    const char* defaultValue;
    int size;
    std::string expected;
  };
  const Case cases[] = {
      {"Server", "dflt", 256, "db.example"},
      {"SERVER", "dflt", 256, "db.example"},       // keys without regard to case
      {"Missing", "dflt", 256, "dflt"},
      {"Missing", nullptr, 256, ""},               // null default is the empty text
      {"Empty", "dflt", 256, "dflt"},              // an empty entry yields the default
      {"Server", "dflt", 4, "db."},                // value cut to the buffer
      {"Missing", "a long default", 5, "a lo"},    // default cut to the buffer
      {"Server", "dflt", 1, ""},
      {"Long", "", 256, std::string(255, 'v')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
    char out[300];
    // The marker makes an overrun visible: with size 4, "db." and its NUL fill out[0] to out[3],
    // and out[4] must still be '#'.
    std::memset(out, '#', sizeof out);
    int length = ntGetProfileString("Dsn", c.key, c.defaultValue, out, c.size, "ODBC.INI", 0);
    EXPECT_EQ(std::string(out), c.expected);
    // The length counts the characters stored, without the NUL: 255 for Long, not 300.
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

TEST_F(ProfileTest, MissingSectionAndSizeZero) {
  char out[8] = "keep";
  EXPECT_EQ(ntGetProfileString("NoSuchSection", "Key", "d", out, sizeof out, "ODBC.INI", 0), 1);
  EXPECT_STREQ(out, "d");
  std::strcpy(out, "keep");
  // With size 0 not even a NUL may be written, so "keep" has to survive.
  EXPECT_EQ(ntGetProfileString("NoSuchSection", "Key", "d", out, 0, "ODBC.INI", 0), 0);
  EXPECT_STREQ(out, "keep");
}

// Installer stand-ins that misbehave the ways a failing installer can.
int failsWithGarbage(LPCSTR, LPCSTR, LPCSTR, LPSTR out, int size, LPCSTR) {
  std::memset(out, 'x', static_cast<size_t>(size));
  return -1;
}
int fillsWithoutTerminator(LPCSTR, LPCSTR, LPCSTR, LPSTR out, int size, LPCSTR) {
  std::memset(out, 'y', static_cast<size_t>(size));
  return size;
}

TEST_F(ProfileTest, FailedOrUnterminatedInstallerResultsStayBounded) {
  struct Case {
    int (*get)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR);
    std::string expected;
  };
  // With size 8, a result of -1 gives the default (length 4), and eight unterminated bytes become
  // seven and a NUL.
  const Case cases[] = {
      {failsWithGarbage, "dflt"},
      {fillsWithoutTerminator, "yyyyyyy"},
  };
  for (const Case& c : cases) {
    // Starting from the bound table leaves its other functions as they were.
    InstallerApi table = installerBound();
    table.SQLGetPrivateProfileString = c.get;
    installerReplace(&table);
    char out[9];
    out[8] = '#';
    int length = ntGetProfileString("Dsn", "Key", "dflt", out, 8, "ODBCINST.INI", 0);
    EXPECT_EQ(std::string(out), c.expected);
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(out[8], '#');
    installerReplace(nullptr);
  }
}

// unixODBC keeps a value as cut to its first reader's buffer and hands that to later
// readers: a short read must not shorten a later long one.
TEST_F(ProfileTest, AShortReadDoesNotCutALaterLongOne) {
  std::string value(250, 'v');
  ASSERT_TRUE(SQLWritePrivateProfileString("Cut", "Value", value.c_str(), "ODBC.INI"));
  char small[10], large[256];
  // The short read must come first: 9 characters and a NUL fill small, and the next read must
  // still find all 250.
  EXPECT_EQ(ntGetProfileString("Cut", "Value", "", small, sizeof(small), "ODBC.INI", 0), 9);
  EXPECT_EQ(ntGetProfileString("Cut", "Value", "", large, sizeof(large), "ODBC.INI", 0), 250);
  EXPECT_EQ(std::string(large), value);
}

}  // namespace
