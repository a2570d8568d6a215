// Requests through iODBC's installer in a program that links neither the setup library
// nor an installer, as iODBC's administrator does: iODBC loads the setup library for
// each request and unloads it afterwards.
#include "iodbc_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <random>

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

// iODBC's own profile functions, from the loaded installer.
struct IodbcWriter {
  BOOL (*writeDsn)(LPCSTR, LPCSTR) = nullptr;
  BOOL (*writeString)(LPCSTR, LPCSTR, LPCSTR, LPCSTR) = nullptr;
  BOOL (*removeDsn)(LPCSTR) = nullptr;
  BOOL (*setMode)(UWORD) = nullptr;
  IodbcWriter() {
    void* l = hyvtest::Iodbc::get().library;
    writeDsn = reinterpret_cast<decltype(writeDsn)>(dlsym(l, "SQLWriteDSNToIni"));
    writeString = reinterpret_cast<decltype(writeString)>(dlsym(l, "SQLWritePrivateProfileString"));
    removeDsn = reinterpret_cast<decltype(removeDsn)>(dlsym(l, "SQLRemoveDSNFromIni"));
    setMode = reinterpret_cast<decltype(setMode)>(dlsym(l, "SQLSetConfigMode"));
  }
};

const char kOthers[] =
    "# kept comment\n[ODBC Data Sources]\nOther = Some Driver\n\n[Other]\nDriver = /usr/lib/other.so\nKey    = v\n";

// The store writes iODBC's files as iODBC's own writer leaves them: the same sections,
// iODBC's entries with iODBC's values ([ODBC Data Sources] included, Driver the driver's
// library), while comments stay.
TEST_F(IodbcTest, TheStoreLeavesWhatIodbcsOwnWriterLeaves) {
  IodbcWriter iodbc;
  ASSERT_TRUE(iodbc.writeDsn && iodbc.writeString && iodbc.removeDsn && iodbc.setMode);
  struct Step {
    WORD code;
    std::vector<std::string> elements;
    std::vector<std::pair<std::string, std::string>> entries;  // what iODBC's writer is given
  };
  const Step steps[] = {
      {ODBC_ADD_DSN, {"DSN=Sales", "DESC=first", "SRVR=db1"}, {{"Description", "first"}, {"ServerName", "db1"}}},
      {ODBC_CONFIG_DSN, {"DSN=Sales", "DESC=second"}, {{"Description", "second"}, {"ServerName", "db1"}}},
      {ODBC_ADD_DSN, {"DSN=Second"}, {}},
      {ODBC_REMOVE_DSN, {"DSN=Sales"}, {}},
  };
  const std::string reference = dir_ + "/reference.ini";
  hyvtest::writeFile(userIni(), kOthers);
  hyvtest::writeFile(reference, kOthers);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.elements[0]);
    ASSERT_TRUE(request(step.code, step.elements));
    std::string name = step.elements[0].substr(4);
    setenv("ODBCINI", reference.c_str(), 1);
    iodbc.setMode(ODBC_USER_DSN);
    if (step.code == ODBC_REMOVE_DSN) {
      ASSERT_TRUE(iodbc.removeDsn(name.c_str()));
    } else {
      ASSERT_TRUE(iodbc.writeDsn(name.c_str(), hyvtest::kIodbcDriver));
      for (const auto& [key, value] : step.entries)
        ASSERT_TRUE(iodbc.writeString(name.c_str(), key.c_str(), value.c_str(), "odbc.ini"));
    }
    setenv("ODBCINI", userIni().c_str(), 1);
    hyvtest::IniFile mine = hyvtest::readIniFile(userIni()), theirs = hyvtest::readIniFile(reference);
    ASSERT_EQ(mine.sections.size(), theirs.sections.size()) << hyvtest::readFile(userIni());
    for (const auto& section : theirs.sections) {
      const hyvtest::IniSection* found = mine.find(section.name);
      ASSERT_NE(found, nullptr) << section.name;
      // Every entry iODBC wrote is there with its value (the store writes the data
      // source's other settings too).
      for (const auto& [key, value] : section.entries) {
        const std::string* ours = found->find(key);
        ASSERT_NE(ours, nullptr) << section.name << " " << key;
        EXPECT_EQ(*ours, value) << section.name << " " << key;
      }
      if (section.name == "Other" || section.name == "ODBC Data Sources") {
        EXPECT_EQ(found->entries.size(), section.entries.size()) << section.name;
      }
    }
    EXPECT_EQ(hyvtest::readFile(userIni()).rfind("# kept comment\n", 0), 0u);
  }
}

// A request killed at any moment under iODBC leaves every other data source whole.
TEST_F(IodbcTest, AWriterKilledAtAnyMomentLosesNothing) {
  std::string others = "[ODBC Data Sources]\n";
  for (int i = 0; i < 200; ++i) others += "other" + std::to_string(i) + " = Some Driver\n";
  for (int i = 0; i < 200; ++i)
    others += "\n[other" + std::to_string(i) + "]\nDriver = /usr/lib/other.so\nKey = value" + std::to_string(i) + "\n";
  hyvtest::writeFile(userIni(), others);
  ASSERT_TRUE(request(ODBC_ADD_DSN, {"DSN=target", "DESC=start"}));
  const hyvtest::IniFile before = hyvtest::readIniFile(userIni());
  std::mt19937 random(20261225);
  for (int run = 0; run < 40; ++run) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        request(ODBC_CONFIG_DSN, {"DSN=target", "DESC=r" + std::to_string(run) + "-" + std::to_string(i)});
        request(i % 2 ? ODBC_REMOVE_DSN : ODBC_ADD_DSN, {"DSN=extra" + std::to_string(run), "DESC=x"});
      }
    }
    timespec pause = {0, std::uniform_int_distribution<long>(200, 20000)(random) * 1000};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SCOPED_TRACE("kill " + std::to_string(run));
    const hyvtest::IniFile now = hyvtest::readIniFile(userIni());
    for (const auto& section : before.sections) {
      const hyvtest::IniSection* found = now.find(section.name);
      ASSERT_NE(found, nullptr) << section.name;
      if (section.name == "target" || section.name == "ODBC Data Sources") continue;
      EXPECT_EQ(found->entries, section.entries) << section.name;
    }
    const hyvtest::IniSection* list = now.find("ODBC Data Sources");
    for (int i = 0; i < 200; ++i) EXPECT_NE(list->find("other" + std::to_string(i)), nullptr) << i;
  }
}

}  // namespace
