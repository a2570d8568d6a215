// User and system requests through SQLConfigDataSource reach the file of their kind,
// whatever the two files hold beforehand. Under installers that hold the configuration
// lock across ConfigDSN the mode cannot be asked for, and is told from what the
// installer's lock-free reader sees (with a marker when the files look alike); the
// marker must leave the user's file as it was, comments included.
#include <gtest/gtest.h>

#include <string>

#include "installer_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::OdbcSandbox;
using hyvtest::readFile;
using hyvtest::readIniFile;
using hyvtest::writeFile;

TEST(ConfigMode, EachRequestReachesTheFileOfItsKind) {
  struct Case {
    const char* name;
    std::string userBefore, systemBefore;
  };
  const Case cases[] = {
      {"both files empty", "", ""},
      {"the same sections in both", "[Shared]\nDescription=user\n", "[Shared]\nDescription=system\n"},
      {"a section only the user has", "# kept\n[Mine]\nDescription=u\n", ""},
      {"a section only the system has", "", "[Theirs]\nDescription=s\n"},
      {"comments and no final line end", "; note\n[Shared]\nDescription=user", "[Shared]\nDescription=s\n"},
  };
  struct Request {
    WORD add, remove;
    bool system;
  };
  const Request requests[] = {{ODBC_ADD_DSN, ODBC_REMOVE_DSN, false}, {ODBC_ADD_SYS_DSN, ODBC_REMOVE_SYS_DSN, true}};
  for (const Case& c : cases) {
    for (const Request& r : requests) {
      OdbcSandbox sandbox;
      writeFile(sandbox.userIni(), c.userBefore);
      writeFile(OdbcSandbox::systemIni(), c.systemBefore);
      std::string label = std::string(c.name) + (r.system ? ", system request" : ", user request");
      ASSERT_TRUE(configDataSource(r.add, {"DSN=Added", "DESC=new"})) << label;
      std::string mine = r.system ? OdbcSandbox::systemIni() : sandbox.userIni();
      std::string other = r.system ? sandbox.userIni() : OdbcSandbox::systemIni();
      hyvtest::IniFile written = readIniFile(mine);
      const hyvtest::IniSection* added = written.find("Added");
      ASSERT_NE(added, nullptr) << label;
      ASSERT_NE(added->find("Description"), nullptr) << label;
      EXPECT_EQ(*added->find("Description"), "new") << label;
      EXPECT_EQ(readIniFile(other).find("Added"), nullptr) << label;
      // The other file is untouched byte for byte; no marker is left anywhere.
      EXPECT_EQ(readFile(other), r.system ? c.userBefore : c.systemBefore) << label;
      EXPECT_EQ(readFile(mine).find("probe"), std::string::npos) << label;

      ASSERT_TRUE(configDataSource(r.remove, {"DSN=Added"})) << label;
      EXPECT_EQ(readIniFile(mine).find("Added"), nullptr) << label;
    }
  }
  writeFile(OdbcSandbox::systemIni(), "");
}

}  // namespace
