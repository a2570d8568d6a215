// User and system requests through SQLConfigDataSource reach the file of their kind,
// whatever the two files hold beforehand. Under installers that hold the configuration
// lock across ConfigDSN the mode cannot be asked for, and is told from what the
// installer's lock-free reader does, without writing any file the request does not
// target, also when the two files look alike.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "installer_support.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/installer_variant.h"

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
      struct stat otherBefore;
      ASSERT_EQ(stat((r.system ? sandbox.userIni() : OdbcSandbox::systemIni()).c_str(), &otherBefore), 0);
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
      // The other file is never written (the same file, unmodified); nothing stray is
      // left in the file of the request.
      EXPECT_EQ(readFile(other), r.system ? c.userBefore : c.systemBefore) << label;
      struct stat otherAfter;
      ASSERT_EQ(stat(other.c_str(), &otherAfter), 0);
      EXPECT_EQ(otherAfter.st_ino, otherBefore.st_ino) << label;
      EXPECT_EQ(otherAfter.st_mtim.tv_nsec, otherBefore.st_mtim.tv_nsec) << label;
      EXPECT_EQ(otherAfter.st_mtim.tv_sec, otherBefore.st_mtim.tv_sec) << label;
      EXPECT_EQ(readFile(mine).find("probe"), std::string::npos) << label;

      ASSERT_TRUE(configDataSource(r.remove, {"DSN=Added"})) << label;
      EXPECT_EQ(readIniFile(mine).find("Added"), nullptr) << label;
    }
  }
  writeFile(OdbcSandbox::systemIni(), "");
}

// The installer's family follows the library the process loaded: Debian's 2.3.11, or
// 2.3.14 built from source when the suite runs against it.
TEST(ConfigMode, TheFamilyFollowsTheLoadedInstaller) {
  bool built = getenv("HYV_EXPECT_ODBCINST") != nullptr;
  EXPECT_EQ(installerFamily(), built ? InstallerFamily::unixOdbcConfigLock : InstallerFamily::unixOdbc);
  EXPECT_EQ(installerLockFreeReader() != nullptr, built);
  char installerFile[4096], managerFile[4096], expected[4096];
  ASSERT_TRUE(installerLibraryFile(installerFile, sizeof(installerFile)));
  ASSERT_TRUE(driverManagerLibraryFile(managerFile, sizeof(managerFile)));
  ASSERT_TRUE(driverManagerForInstaller(installerFile, expected, sizeof(expected)));
  char realManager[PATH_MAX], realExpected[PATH_MAX];
  ASSERT_NE(realpath(managerFile, realManager), nullptr);
  ASSERT_NE(realpath(expected, realExpected), nullptr);
  EXPECT_STREQ(realManager, realExpected) << "the driver manager of the installer's own directory";
}

}  // namespace
