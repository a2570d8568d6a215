// Runs the built hyvsetup program against the real unixODBC installer and the setup
// library, in a private ODBC configuration (ODBCSYSINI / ODBCINI in a temporary
// directory; see odbc_sandbox.h).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <odbcinst.h>

#include "hanging_server.h"
#include "odbc_sandbox.h"
#include "tool_runner.h"

namespace {

const std::string* entry(const hyvtest::IniFile& ini, const std::string& section,
                         const std::string& key) {
  const hyvtest::IniSection* s = ini.find(section);
  return s ? s->find(key) : nullptr;
}

std::string entryOr(const hyvtest::IniFile& ini, const std::string& section, const std::string& key) {
  const std::string* value = entry(ini, section, key);
  return value ? *value : "(none)";
}

// A second driver description with the same libraries, registered once per process in
// the process-wide odbcinst.ini (through the installer, which keeps its cache right).
const char* otherDriver() {
  hyvtest::OdbcSandbox::systemDir();  // the private odbcinst.ini, before the installer is asked
  static const bool registered =
      SQLWritePrivateProfileString("HYV PG Driver", "Driver", HYV_SQLITE_ODBC_DRIVER, "ODBCINST.INI") &&
      SQLWritePrivateProfileString("HYV PG Driver", "Setup", HYV_SETUP_LIBRARY, "ODBCINST.INI");
  EXPECT_TRUE(registered);
  return "HYV PG Driver";
}

using Args = std::vector<std::string>;
using Json = nlohmann::json;

// The path with every symbolic link resolved, as the profile store names files.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// One administrator's step: the commands run before it (each must succeed), the
// command, its status, a line its stdout or stderr must hold, and what the files hold
// afterwards.
struct ToolCase {
  const char* what;
  std::vector<Args> before;
  Args args;
  int status;
  std::string out;  // a part stdout must hold ("" for none)
  std::string err;  // a part stderr must hold ("" for an empty stderr)
  std::function<void(const hyvtest::OdbcSandbox&)> check;
};

void runCases(const std::vector<ToolCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hyvtest::OdbcSandbox sandbox;
    for (const auto& step : c.before) {
      const RunResult r = runTool(sandbox, step);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    const std::string userBefore = hyvtest::readFile(sandbox.userIni());
    const RunResult r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Whatever is refused writes nothing.
    if (c.status != 0) {
      EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), userBefore);
    }
    if (c.check) c.check(sandbox);
  }
}

TEST(HyvsetupTool, AddConfigureRemoveUserDataSource) {
  hyvtest::OdbcSandbox sandbox;
  const std::string db = sandbox.sampleDatabase();

  RunResult r = runTool(sandbox, {"add", "Sales", "Description=first one", "DB=" + db});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Data source 'Sales' added.\n");
  EXPECT_EQ(r.err, "");
  hyvtest::IniFile ini = sandbox.user();
  ASSERT_NE(ini.find("Sales"), nullptr) << hyvtest::readFile(sandbox.userIni());
  EXPECT_EQ(*entry(ini, "Sales", "Driver"), "HYV ODBC Driver");
  EXPECT_EQ(*entry(ini, "Sales", "Description"), "first one");
  EXPECT_EQ(*entry(ini, "Sales", "Database"), db);
  EXPECT_EQ(hyvtest::readIniFile(sandbox.systemIni()).find("Sales"), nullptr);

  // A configure changes what it is given and keeps the rest.
  r = runTool(sandbox, {"configure", "Sales", "DESC=second"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Data source 'Sales' configured.\n");
  ini = sandbox.user();
  EXPECT_EQ(ini.count("Sales"), 1u);
  EXPECT_EQ(*entry(ini, "Sales", "Description"), "second");
  EXPECT_EQ(*entry(ini, "Sales", "Database"), db);

  // Another spelling of the name reaches the section as it is stored.
  r = runTool(sandbox, {"configure", "sALES", "DESC=third"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Data source 'Sales' configured.\n");
  ini = sandbox.user();
  EXPECT_EQ(ini.count("Sales"), 1u);
  EXPECT_EQ(*entry(ini, "Sales", "Description"), "third");

  r = runTool(sandbox, {"remove", "Sales"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Data source 'Sales' removed.\n");
  EXPECT_EQ(sandbox.user().find("Sales"), nullptr);
}

TEST(HyvsetupTool, SystemDataSourceGoesToTheSystemFile) {
  hyvtest::OdbcSandbox sandbox;
  RunResult r = runTool(sandbox, {"--system", "add", "Shared", "DESC=for all"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "System data source 'Shared' added.\n");
  const hyvtest::IniFile system = hyvtest::readIniFile(sandbox.systemIni());
  ASSERT_NE(system.find("Shared"), nullptr) << hyvtest::readFile(sandbox.systemIni());
  EXPECT_EQ(*entry(system, "Shared", "Description"), "for all");
  EXPECT_EQ(sandbox.user().find("Shared"), nullptr);

  // The user's file has no such data source; the message names the system's.
  r = runTool(sandbox, {"remove", "Shared"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "hyvsetup: there is no data source 'Shared' among the user data sources, but the system data "
                   "sources have 'Shared' (--system works on it); nothing was changed\n");
  r = runTool(sandbox, {"--system", "remove", "Shared"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "System data source 'Shared' removed.\n");
  EXPECT_EQ(hyvtest::readIniFile(sandbox.systemIni()).find("Shared"), nullptr);
}

// What a request says and does when the data source is missing, exists already, or
// belongs to another driver.
TEST(HyvsetupTool, ResultsAreHonest) {
  auto absent = [](const std::string& name) {
    return [name](const hyvtest::OdbcSandbox& s) { EXPECT_EQ(s.user().find(name), nullptr); };
  };
  const std::vector<ToolCase> cases = {
      {"remove of a missing data source", {}, {"remove", "DoesNotExist"}, 5, "",
       "hyvsetup: there is no data source 'DoesNotExist' among the user data sources; nothing was changed\n", nullptr},
      {"remove --if-exists of a missing one", {}, {"remove", "DoesNotExist", "--if-exists"}, 0,
       "Data source 'DoesNotExist' does not exist; nothing was changed.\n", "", nullptr},
      {"configure of a missing one creates nothing", {}, {"configure", "Ghost", "DESC=x"}, 5, "",
       "there is no data source 'Ghost'", absent("Ghost")},
      {"configure --if-exists", {}, {"configure", "Ghost", "DESC=x", "--if-exists"}, 0, "does not exist", "",
       absent("Ghost")},
      {"add of an existing name", {{"add", "Dup", "DESC=first"}}, {"add", "Dup", "DESC=second"}, 6, "",
       "hyvsetup: data source 'Dup' exists already among the user data sources (--update changes it)\n",
       [](const hyvtest::OdbcSandbox& s) { EXPECT_EQ(entryOr(s.user(), "Dup", "Description"), "first"); }},
      {"add --update of an existing name, in another case", {{"add", "Dup", "DESC=first", "SRVR=db1"}},
       {"add", "dup", "DESC=second", "--update"}, 0, "Data source 'Dup' updated.\n", "",
       [](const hyvtest::OdbcSandbox& s) {
         EXPECT_EQ(s.user().count("Dup"), 1u);
         EXPECT_EQ(entryOr(s.user(), "Dup", "Description"), "second");
         EXPECT_EQ(entryOr(s.user(), "Dup", "ServerName"), "db1");
       }},
      {"configure keeps the data source's own driver", {{"--driver", otherDriver(), "add", "Pg"}},
       {"configure", "Pg", "QBS=16"}, 0, "Data source 'Pg' configured.\n", "",
       [](const hyvtest::OdbcSandbox& s) {
         EXPECT_EQ(entryOr(s.user(), "Pg", "Driver"), "HYV PG Driver");
         EXPECT_EQ(entryOr(s.user(), "Pg", "QueryBlockSize"), "16");
       }},
      {"a driver unknown to the installer", {}, {"--driver", "No Such Driver", "add", "S"}, 9, "",
       "hyvsetup: the driver 'No Such Driver' is not registered with the installer; registered drivers: HYV ODBC "
       "Driver",
       absent("S")},
      {"names may begin with a digit", {}, {"add", "9abc"}, 0, "Data source '9abc' added.\n", "",
       [](const hyvtest::OdbcSandbox& s) { EXPECT_NE(s.user().find("9abc"), nullptr); }},
      {"or with a sign", {}, {"add", "#hash"}, 0, "Data source '#hash' added.\n", "",
       [](const hyvtest::OdbcSandbox& s) { EXPECT_NE(s.user().find("#hash"), nullptr); }},
  };
  runCases(cases);
}

// A data source's Driver entry may hold a description (unixODBC) or the driver's library
// path (iODBC); both lead to the registered driver, and an entry that names none is
// refused with the registered ones listed.
TEST(HyvsetupTool, UsesTheDriverTheDataSourceNames) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "ByPath", "DESC=a"}).status, 0);
  ASSERT_EQ(runTool(sandbox, {"add", "Orphan", "DESC=b"}).status, 0);
  std::string text = hyvtest::readFile(sandbox.userIni());
  const std::string registeredAs = "Driver=HYV ODBC Driver\n";
  const size_t first = text.find(registeredAs);
  ASSERT_NE(first, std::string::npos) << text;
  text.replace(first, registeredAs.size(), "Driver=" HYV_SQLITE_ODBC_DRIVER "\n");
  const size_t second = text.find(registeredAs);
  ASSERT_NE(second, std::string::npos) << text;
  text.replace(second, registeredAs.size(), "Driver=Gone Driver\n");
  hyvtest::writeFile(sandbox.userIni(), text);

  RunResult r = runTool(sandbox, {"configure", "ByPath", "DESC=changed"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entryOr(sandbox.user(), "ByPath", "Description"), "changed");
  EXPECT_EQ(entryOr(sandbox.user(), "ByPath", "Driver"), "HYV ODBC Driver");

  const std::string before = hyvtest::readFile(sandbox.userIni());
  r = runTool(sandbox, {"remove", "Orphan"});
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.err.find("hyvsetup: the driver 'Gone Driver' is not registered with the installer; registered drivers: "
                       "HYV ODBC Driver"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before);
  // Told which driver to use, the tool uses it.
  r = runTool(sandbox, {"--driver", "HYV ODBC Driver", "remove", "Orphan"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sandbox.user().find("Orphan"), nullptr);
}

// Refused before anything is written, with the nearest keyword, the accepted values,
// the byte count or every rule of a name.
TEST(HyvsetupTool, InputIsCheckedBeforeAnythingIsWritten) {
  Args longValues{"add", "Long"};
  for (const char* key : {"DESC", "SRVR", "LOC", "UID", "GA", "IP", "PLU", "LLU"})
    longValues.push_back(std::string(key) + "=" + std::string(250, 'v'));
  longValues.push_back("DB=/the/real/database.db");
  const std::vector<ToolCase> cases = {
      {"a typo", {}, {"add", "S", "SRVER=db1"}, 2, "",
       "hyvsetup: SRVER: unknown setting; did you mean SRVR (ServerName)?\n", nullptr},
      {"an unknown keyword", {}, {"add", "S", "Colour=blue"}, 2, "",
       "hyvsetup: Colour: unknown setting ('hyvsetup keywords' lists them)\n", nullptr},
      {"a protocol not in the list", {}, {"add", "S", "PROT=IPX"}, 2, "",
       "hyvsetup: Protocol: 'IPX' is not one of TCP/IP, APPC\n", nullptr},
      {"another one", {}, {"add", "S", "Protocol=CARRIER-PIGEON"}, 2, "", "is not one of TCP/IP, APPC", nullptr},
      {"a block size that is no number", {}, {"add", "S", "QueryBlockSize=abc"}, 2, "",
       "hyvsetup: QueryBlockSize: 'abc' is not a number from 1 to 64\n", nullptr},
      {"a negative port", {{"add", "S"}}, {"configure", "S", "TcpPort=-1"}, 2, "",
       "hyvsetup: TcpPort: '-1' is not a number from 1 to 65535\n", nullptr},
      {"a check value", {}, {"add", "S", "Trace=7"}, 2, "", "hyvsetup: Trace: '7' is neither 0 nor 1\n", nullptr},
      {"a precision not in the list", {}, {"add", "S", "DecimalPrecision=99"}, 2, "",
       "hyvsetup: DecimalPrecision: '99' is not one of 15, 31\n", nullptr},
      {"a line break, which would write lines of its own", {}, {"add", "S", "DESC=a\n[evil]\nDriver=/tmp/x.so"}, 2, "",
       "hyvsetup: Description: a value cannot hold a line break\n", nullptr},
      {"a list value in another case is stored as the table spells it", {}, {"add", "S", "prot=appc"}, 0,
       "Data source 'S' added.\n", "",
       [](const hyvtest::OdbcSandbox& s) { EXPECT_EQ(entryOr(s.user(), "S", "Protocol"), "APPC"); }},
      {"an attribute list the library would cut", {}, longValues, 2, "",
       "hyvsetup: the settings make an attribute list of 2074 bytes; the setup library reads at most 2048, so "
       "nothing was written\n",
       [](const hyvtest::OdbcSandbox& s) { EXPECT_EQ(s.user().find("Long"), nullptr); }},
      {"a name with a bracket", {}, {"add", "a[b", "DESC=x"}, 2, "",
       "hyvsetup: Invalid data source name \"a[b\": the name has 1 to 32 bytes, does not begin or end with a blank, "
       "and cannot contain control characters or any of the following characters:  [ ] { } ( ) ? * = ! @ , ; \\\n",
       nullptr},
      {"a name of 33 bytes", {}, {"add", std::string(33, 'n')}, 2, "", "the name has 1 to 32 bytes", nullptr},
      {"an installer's own section", {}, {"add", "odbc"}, 2, "",
       "hyvsetup: The name \"odbc\" is reserved for the installer's own sections and cannot name a data source\n",
       nullptr},
      {"a name that is not UTF-8", {}, {"add", "caf\xe9"}, 2, "",
       "hyvsetup: the data source name 'caf\xe9' is not valid UTF-8\n", nullptr},
  };
  runCases(cases);
}

struct UsageCase {
  std::vector<std::string> args;
  std::string firstLine;
};

TEST(HyvsetupTool, UsageErrorsExitWithStatusTwoAndTouchNothing) {
  hyvtest::OdbcSandbox sandbox;
  const UsageCase cases[] = {
      {{}, "hyvsetup: no command given (add, configure, edit, remove, list, show, test, keywords, apply, export, "
           "drivers, register-driver, unregister-driver or doctor)"},
      {{"lsit"}, "hyvsetup: unknown command 'lsit'"},
      {{"add"}, "hyvsetup: 'add' needs a data source name"},
      {{"add", "S", "DESC"}, "hyvsetup: 'DESC' is not of the form KEY=VALUE"},
      {{"add", "S", "=x"}, "hyvsetup: '=x' has an empty KEY"},
      {{"add", "S", "DSN=T"},
       "hyvsetup: 'DSN=T': the data source name is given after the command, not as DSN="},
      {{"keywords", "--check"}, "hyvsetup: option '--check' does not apply to 'keywords'"},
  };
  for (const auto& c : cases) {
    const RunResult r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.firstLine + "\nTry 'hyvsetup --help'.\n");
  }
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), "");
}

TEST(HyvsetupTool, HelpPointsToTheReferenceAndVersion) {
  hyvtest::OdbcSandbox sandbox;
  for (const char* help : {"--help", "-h"}) {
    const RunResult r = runTool(sandbox, {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: hyvsetup ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Examples:\n  hyvsetup add "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("man hyvsetup"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Bash completion"), std::string::npos) << r.out;
    // The keywords of the table, every one.
    EXPECT_NE(r.out.find("  Description/DESC, ServerName/SRVR,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" CharSubTypeType,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Database/DB, Action/ACT\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const RunResult r = runTool(sandbox, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("hyvsetup ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST(HyvsetupTool, ListsDataSourcesAsJson) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "Sales", "DESC=caf\xc3\xa9 \"quoted\""}).status, 0);
  ASSERT_EQ(runTool(sandbox, {"--driver", otherDriver(), "add", "Pg"}).status, 0);
  ASSERT_EQ(runTool(sandbox, {"--system", "add", "Shared", "DESC=for all"}).status, 0);

  RunResult r = runTool(sandbox, {"list", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json all = nlohmann::json::parse(r.out);
  ASSERT_EQ(all.size(), 3u) << r.out;
  EXPECT_EQ(all[0], (nlohmann::json{{"name", "Sales"}, {"scope", "user"}, {"driver", "HYV ODBC Driver"},
                                    {"description", "caf\xc3\xa9 \"quoted\""}}));
  EXPECT_EQ(all[1]["driver"], "HYV PG Driver");
  EXPECT_EQ(all[2]["name"], "Shared");
  EXPECT_EQ(all[2]["scope"], "system");

  r = runTool(sandbox, {"--system", "list", "--json"});
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u) << r.out;
  r = runTool(sandbox, {"list", "--user", "--names"});
  EXPECT_EQ(r.out, "Sales\nPg\n");
  r = runTool(sandbox, {"list"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "NAME    SCOPE   DRIVER           DESCRIPTION");
}

// The rows come in file order; a duplicated name (in any case) shows what a lookup of
// that name reads, the first section's entries; "[]" and the installer's name list are
// no data sources.
TEST(HyvsetupTool, ListsInFileOrderAndADuplicatedNameWithTheFirstSectionsEntries) {
  hyvtest::OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(),
                     "[Zed]\nDriver=HYV ODBC Driver\nDescription=last letter\n[]\nDescription=nameless\n"
                     "[ODBC Data Sources]\nZed=HYV ODBC Driver\n[alpha]\nDriver=HYV ODBC Driver\n"
                     "Description=first alpha\n[ALPHA]\nDriver=Other\nDescription=second alpha\n");
  RunResult r = runTool(sandbox, {"list", "--user", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json rows = nlohmann::json::parse(r.out);
  const nlohmann::json expected = {
      {{"name", "Zed"}, {"scope", "user"}, {"driver", "HYV ODBC Driver"}, {"description", "last letter"}},
      {{"name", "alpha"}, {"scope", "user"}, {"driver", "HYV ODBC Driver"}, {"description", "first alpha"}},
      {{"name", "ALPHA"}, {"scope", "user"}, {"driver", "HYV ODBC Driver"}, {"description", "first alpha"}}};
  EXPECT_EQ(rows, expected) << r.out;
}

// The columns as printed, byte for byte: each as wide as its widest cell in characters
// (UTF-8 counted once), control characters shown as '?', a missing entry empty, no
// blanks at a line's end, the user's rows before the system's.
TEST(HyvsetupTool, ListsInAlignedColumnsByteForByte) {
  hyvtest::OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(),
                     "[caf\xc3\xa9]\nDriver=HYV ODBC Driver\nDescription=tab\tand bell\x07\n"
                     "[no driver]\nDescription=\n[x]\nDriver=d\nDescription=with description\n");
  hyvtest::writeFile(sandbox.systemIni(), "[Shared]\nDriver=HYV ODBC Driver\n");
  const RunResult r = runTool(sandbox, {"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "NAME       SCOPE   DRIVER           DESCRIPTION\n"
            "caf\xc3\xa9       user    HYV ODBC Driver  tab?and bell?\n"
            "no driver  user\n"
            "x          user    d                with description\n"
            "Shared     system  HYV ODBC Driver\n");
  EXPECT_EQ(runTool(sandbox, {"list", "--names"}).out, "caf\xc3\xa9\nno driver\nx\nShared\n");
}

// The installer lists only about 4 KB of section names: in a file of 1,000 data sources
// the later ones must still be found by every command, and listed.
TEST(HyvsetupTool, FindsEveryDataSourceOfALargeFile) {
  hyvtest::OdbcSandbox sandbox;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "[source" + std::to_string(i) + "]\nDriver=HYV ODBC Driver\n";
  hyvtest::writeFile(sandbox.userIni(), text);

  RunResult r = runTool(sandbox, {"list", "--user", "--names"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1000) << r.out.substr(r.out.size() - 40);
  EXPECT_NE(r.out.find("\nsource999\n"), std::string::npos);
  r = runTool(sandbox, {"configure", "source999", "DESC=found"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entryOr(sandbox.user(), "source999", "Description"), "found");
  r = runTool(sandbox, {"show", "source998"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = runTool(sandbox, {"remove", "source997"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sandbox.user().find("source997"), nullptr);
  EXPECT_NE(sandbox.user().find("source996"), nullptr);
}

// A section another program wrote without a Driver entry is shown all the same (its
// settings need no driver); only a connection test needs one.
TEST(HyvsetupTool, ShowsADataSourceThatNamesNoDriver) {
  hyvtest::OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), "[Bare]\nDescription=by hand\nTcpPort=6000\n");
  const RunResult r = runTool(sandbox, {"show", "Bare", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["driver"], "");
  EXPECT_EQ(shown["settings"][0]["value"], "by hand");
  EXPECT_EQ(shown["settings"][15]["value"], "6000");
  EXPECT_EQ(shown["settings"][15]["source"], "file");
  const RunResult test = runTool(sandbox, {"test", "Bare"});
  EXPECT_EQ(test.status, 9);
  EXPECT_NE(test.err.find("names no driver"), std::string::npos) << test.err;
}

TEST(HyvsetupTool, ShowsEverySettingWithDefaultsMarkedAndForeignEntriesAfter) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=mine", "PORT=6000"}).status, 0);
  // Another program's key and an entry the table does not write, at the section's end.
  hyvtest::writeFile(sandbox.userIni(), hyvtest::readFile(sandbox.userIni()) + "Colour=blue\n");
  ASSERT_EQ(runTool(sandbox, {"configure", "S", "LOC="}).status, 0);  // an empty entry: the default applies

  const RunResult r = runTool(sandbox, {"show", "S", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["name"], "S");
  EXPECT_EQ(shown["scope"], "user");
  EXPECT_EQ(shown["driver"], "HYV ODBC Driver");
  ASSERT_EQ(shown["settings"].size(), 32u);
  // Each setting: both keywords, its value and where it came from, and what it takes.
  EXPECT_EQ(shown["settings"][0],
            (nlohmann::json{{"keyword", "Description"}, {"shortKeyword", "DESC"}, {"value", "mine"},
                            {"default", false}, {"source", "file"}, {"defaultValue", ""}, {"kind", "text"}}));
  EXPECT_EQ(shown["settings"][3]["choices"], (nlohmann::json{"TCP/IP", "APPC"}));
  EXPECT_EQ(shown["settings"][15]["range"], (nlohmann::json{{"minimum", 1}, {"maximum", 65535}}));
  EXPECT_EQ(shown["settings"][15]["defaultValue"], "5179");
  EXPECT_EQ(shown["settings"][2]["keyword"], "Location");
  EXPECT_EQ(shown["settings"][2]["default"], true);
  EXPECT_EQ(shown["settings"][2]["source"], "default");
  EXPECT_EQ(shown["settings"][15]["value"], "6000");
  EXPECT_EQ(shown["otherEntries"], (nlohmann::json{{{"key", "Colour"}, {"value", "blue"}}}));

  EXPECT_EQ(runTool(sandbox, {"show", "Nope"}).status, 5);

  // Settings given preview the data source as configure would leave it (in the form it
  // would store them), each marked "attribute"; nothing is written; a bad one is refused.
  const std::string file = hyvtest::readFile(sandbox.userIni());
  const RunResult preview = runTool(sandbox, {"show", "S", "--json", "prot=appc", "PORT=080"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  const nlohmann::json previewed = nlohmann::json::parse(preview.out)["settings"];
  EXPECT_EQ(previewed[3]["value"], "APPC");
  EXPECT_EQ(previewed[3]["source"], "attribute");
  EXPECT_EQ(previewed[3]["default"], false);
  EXPECT_EQ(previewed[15]["value"], "80");
  EXPECT_EQ(previewed[15]["source"], "attribute");
  EXPECT_EQ(previewed[0]["source"], "file");
  EXPECT_EQ(previewed[2]["source"], "default");
  const RunResult table = runTool(sandbox, {"show", "S", "DESC=other"});
  EXPECT_NE(table.out.find("\nDescription             DESC             attribute  other\n"), std::string::npos) << table.out;
  const RunResult refused = runTool(sandbox, {"show", "S", "PORT=0"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("TcpPort"), std::string::npos) << refused.err;
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), file);

  // More other entries than the installer lists (it stops at about 4 KB of key names).
  std::string many;
  for (int i = 0; i < 300; ++i) many += "ForeignKeyNumber" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
  hyvtest::writeFile(sandbox.userIni(), hyvtest::readFile(sandbox.userIni()) + many);
  const RunResult all = runTool(sandbox, {"show", "S", "--json"});
  ASSERT_EQ(all.status, 0) << all.err;
  const nlohmann::json others = nlohmann::json::parse(all.out)["otherEntries"];
  ASSERT_EQ(others.size(), 301u);
  EXPECT_EQ(others[300], (nlohmann::json{{"key", "ForeignKeyNumber299"}, {"value", "value299"}}));
}

TEST(HyvsetupTool, TestsTheConnectionWithoutAWindow) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "Lite", "DB=" + sandbox.sampleDatabase()}).status, 0);
  ASSERT_EQ(runTool(sandbox, {"add", "Broken", "DB=/nonexistent/dir/x.db"}).status, 0);

  RunResult r = runTool(sandbox, {"test", "Lite"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("Connection string: DRIVER=HYV ODBC Driver;Protocol=TCP/IP;", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(";Database=" + sandbox.sampleDatabase() + ";Action=REPLACE\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nConnection established!\n"), std::string::npos) << r.out;

  r = runTool(sandbox, {"test", "Broken"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // the connection failed
  EXPECT_NE(r.out.find("\nDiagnostic 1: [HY000] (native 14) [SQLite]connect failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nConnection failed.\n"), std::string::npos) << r.out;

  // With --json one object: connected or not, the driver's records, the login timeout.
  const struct {
    Args args;
    int status;
    bool connected;
    long timeout;
    Json diagnostics;
  } cases[] = {
      {{"test", "Lite", "--json"}, 0, true, 15, Json::array()},
      {{"test", "Broken", "--json", "--timeout", "7"}, 1, false, 7,
       Json::array({{{"state", "HY000"}, {"native", 14}, {"message", "[SQLite]connect failed"}}})},
  };
  for (const auto& c : cases) {
    r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const Json tested = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(tested.is_discarded()) << r.out;
    EXPECT_EQ(tested["name"], c.args[1]);
    EXPECT_EQ(tested["connected"], c.connected);
    EXPECT_EQ(tested["message"], c.connected ? "Connection established!" : "Connection failed.");
    EXPECT_EQ(tested["timeout"], c.timeout);
    EXPECT_EQ(tested["diagnostics"], c.diagnostics);
    EXPECT_EQ(tested["connection_string"].get<std::string>().rfind("DRIVER=HYV ODBC Driver;", 0), 0u);
  }
  r = runTool(sandbox, {"test", "Nope", "--json"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(Json::parse(r.out, nullptr, false)["error"], "not_found") << r.out;
}

// test --timeout: the login timeout ends a test against a server that accepts the
// connection and never answers (through the PostgreSQL driver); a timeout that is no
// number is a usage error.
TEST(HyvsetupTool, TestTakesALoginTimeout) {
  if (access(hyvtest::kPostgresOdbcDriver, R_OK) != 0)
    GTEST_SKIP() << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
  hyvtest::OdbcSandbox sandbox;
  hyvtest::HangingServer server;
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(SQLWritePrivateProfileString("HYV PG Hang", "Driver", hyvtest::kPostgresOdbcDriver, "ODBCINST.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("HYV PG Hang", "Setup", HYV_SETUP_LIBRARY, "ODBCINST.INI"));
  ASSERT_EQ(runTool(sandbox, {"add", "Hang", "--driver", "HYV PG Hang", "SRVR=" + server.host(), "UID=nobody"}).status,
            0);
  const struct {
    Args args;
    int status;
    std::string said;  // in stdout or stderr
  } cases[] = {
      {{"test", "Hang", "--timeout", "1"}, 1, "timeout expired"},
      {{"test", "Hang", "--timeout=2"}, 1, "Connection failed."},
      {{"test", "Hang", "--timeout", "x"}, 2, "option '--timeout' needs a whole number of seconds from 1 to 3600"},
      {{"test", "Hang", "--timeout", "0"}, 2, "option '--timeout' needs a whole number of seconds from 1 to 3600"},
  };
  for (const auto& c : cases) {
    const RunResult r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
  }
}

TEST(HyvsetupTool, DryRunPrintsTheSectionAndWritesNothing) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=kept", "DP=31 - digits"}).status, 2);  // not a choice
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=kept"}).status, 0);
  const std::string before = hyvtest::readFile(sandbox.userIni());

  RunResult r = runTool(sandbox, {"--dry-run", "configure", "S", "PROT=appc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("nothing was written"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n[S]\nDriver=HYV ODBC Driver\nDescription=kept\nServerName=\nLocation=\nProtocol=APPC\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nAction=REPLACE\n"), std::string::npos) << r.out;

  r = runTool(sandbox, {"add", "New", "--dry-run"});
  EXPECT_NE(r.out.find("\n[New]\nDriver=HYV ODBC Driver\nDescription=\n"), std::string::npos) << r.out;
  // Free text is shown whole, as it is written (the leading-number cut is not for it).
  r = runTool(sandbox, {"add", "New", "--dry-run", "DESC=15 - fifteen", "DB=2024-sales.db",
                        "SRVR=10-0-0-5.db.internal"});
  for (const char* line : {"\nDescription=15 - fifteen\n", "\nServerName=10-0-0-5.db.internal\n",
                           "\nDatabase=2024-sales.db\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  r = runTool(sandbox, {"configure", "S", "--dry-run", "desc=kept"});
  EXPECT_NE(r.out.find("would keep, unchanged, this section:\n[S]\nDriver=HYV ODBC Driver\nDescription=kept\n"),
            std::string::npos)
      << r.out;
  r = runTool(sandbox, {"remove", "S", "--dry-run"});
  EXPECT_NE(r.out.find("would lose this section:\n[S]\nDriver=HYV ODBC Driver\nDescription=kept\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before);
}

// A configure's dry run shows the section as the real configure then leaves it: the
// entries where they stand, the new ones after them.
TEST(HyvsetupTool, DryRunShowsTheEntriesInTheOrderTheWriteLeavesThem) {
  hyvtest::OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(),
                     "[First]\nDriver=HYV ODBC Driver\n\n[S]\nColour=blue\n# a note\nDriver=HYV ODBC Driver\n"
                     "description=kept\nQueryBlockSize=8\nColour=green\n\n[Last]\nDriver=HYV ODBC Driver\n");
  const RunResult dry = runTool(sandbox, {"--dry-run", "configure", "S", "QBS=16"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  ASSERT_EQ(runTool(sandbox, {"configure", "S", "QBS=16"}).status, 0);
  // The section's entries in the file, in order (comments and blank lines are no entries;
  // of duplicate keys the installer reads only the first).
  std::string written = "[S]\n";
  const std::string file = hyvtest::readFile(sandbox.userIni());
  size_t at = file.find("[S]\n") + 4;
  std::vector<std::string> keys;
  for (size_t end; at < file.size() && file[at] != '['; at = end + 1) {
    end = file.find('\n', at);
    const std::string line = file.substr(at, end - at);
    if (line.empty() || line[0] == '#') continue;
    const std::string key = line.substr(0, line.find('='));
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    written += line + "\n";
  }
  EXPECT_NE(written.find("QueryBlockSize=16\n"), std::string::npos) << written;
  EXPECT_EQ(dry.out.substr(dry.out.find("\n[S]\n") + 1), written);
}

TEST(HyvsetupTool, KeywordsListTheTable) {
  hyvtest::OdbcSandbox sandbox;
  RunResult r = runTool(sandbox, {"keywords"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nTcpPort                 PORT             General   5179              1 to 65535\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nProtocol                PROT             General   TCP/IP            TCP/IP, APPC\n"),
            std::string::npos)
      << r.out;
  r = runTool(sandbox, {"keywords", "--json"});
  const nlohmann::json keywords = nlohmann::json::parse(r.out);
  ASSERT_EQ(keywords.size(), 32u);
  EXPECT_EQ(keywords[3], (nlohmann::json{{"keyword", "Protocol"}, {"shortKeyword", "PROT"}, {"page", "General"},
                                         {"defaultValue", "TCP/IP"}, {"kind", "list"}, {"choices", {"TCP/IP", "APPC"}}}));
  EXPECT_EQ(keywords[5]["range"], (nlohmann::json{{"minimum", 1}, {"maximum", 64}}));
  EXPECT_EQ(keywords[11]["choices"], (nlohmann::json{"0", "1"}));
  r = runTool(sandbox, {"keywords", "--names"});
  EXPECT_EQ(r.out.rfind("Description\nDESC\nServerName\nSRVR\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("CharSubTypeType\nCharSubTypeType\n"), std::string::npos);  // the same word once
}

// Registration through SQLInstallDriverEx / SQLRemoveDriver counts: the entry appears
// once, survives an unregister while the count is above zero, and goes with the last.
TEST(HyvsetupTool, RegistersAndUnregistersTheDriverByUsageCount) {
  hyvtest::OdbcSandbox sandbox;
  const Args registerArgs{"register-driver", "--description", "HYV Reg Test", "--driver-lib", "/opt/hyv/libhyvodbc.so",
                          "--setup-lib", HYV_SETUP_LIBRARY};
  const Args unregisterArgs{"unregister-driver", "--description", "HYV Reg Test"};
  auto registered = [&] { return hyvtest::readIniFile(sandbox.odbcinstIni()); };
  ASSERT_EQ(runTool(sandbox, {"add", "Kept"}).status, 0);
  const std::string dataSources = hyvtest::readFile(sandbox.userIni());

  RunResult r = runTool(sandbox, registerArgs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Driver 'HYV Reg Test' registered in " + sandbox.systemDir() + "/odbcinst.ini (usage count 1)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("the driver library /opt/hyv/libhyvodbc.so does not exist (yet)"), std::string::npos) << r.err;
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "Driver"), "/opt/hyv/libhyvodbc.so");
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "Setup"), HYV_SETUP_LIBRARY);
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "Setup64"), HYV_SETUP_LIBRARY);
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "UsageCount"), "1");

  ASSERT_EQ(runTool(sandbox, registerArgs).status, 0);
  EXPECT_EQ(registered().count("HYV Reg Test"), 1u);
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "UsageCount"), "2");

  r = runTool(sandbox, unregisterArgs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Driver 'HYV Reg Test' unregistered once; 1 registration remain, so its entry stays.\n");
  EXPECT_EQ(entryOr(registered(), "HYV Reg Test", "UsageCount"), "1");

  r = runTool(sandbox, unregisterArgs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Driver 'HYV Reg Test' unregistered; its entry was removed. Data sources were not touched.\n");
  EXPECT_EQ(registered().find("HYV Reg Test"), nullptr);
  EXPECT_NE(registered().find("HYV ODBC Driver"), nullptr);

  r = runTool(sandbox, unregisterArgs);
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.err.find("the driver 'HYV Reg Test' is not registered"), std::string::npos) << r.err;
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), dataSources);

  r = runTool(sandbox, {"register-driver", "--description", "Bad[Name]"});
  EXPECT_EQ(r.status, 2);
}

// A user who cannot write the system's file is told so, and nothing counts as done.
TEST(HyvsetupTool, AUserWhoCannotWriteTheFilesIsRefused) {
  hyvtest::OdbcSandbox sandbox;
  const NobodysTool nobody(sandbox);
  if (!nobody.why().empty()) GTEST_SKIP() << nobody.why();
  ASSERT_EQ(nobody.asCaller({"--system", "add", "Shared", "DESC=for all"}).status, 0);
  // The files readable by everyone, writable by their owner (root) only.
  for (const std::string& path : {sandbox.dir(), hyvtest::OdbcSandbox::systemDir()}) chmod(path.c_str(), 0755);
  for (const std::string& path : {sandbox.userIni(), sandbox.systemIni(), sandbox.odbcinstIni()})
    chmod(path.c_str(), 0644);
  const std::string before = hyvtest::readFile(sandbox.systemIni());
  const RunResult r = nobody.run({"--system", "remove", "Shared"});
  EXPECT_EQ(r.status, 7) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hyvsetup: system data sources need root (sudo): " + realPath(sandbox.systemIni()) +
                       " cannot be written by this user (Permission denied); nothing was changed\n");
  EXPECT_EQ(hyvtest::readFile(sandbox.systemIni()), before);
  // What the user may read, the user may show and test.
  const RunResult shown = nobody.run({"--system", "show", "Shared", "--json"});
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_NE(shown.out.find("\"value\": \"for all\""), std::string::npos) << shown.out;

  // The driver's registration names the file it could not write.
  const std::string drivers = hyvtest::readFile(sandbox.odbcinstIni());
  const RunResult reg = nobody.run({"register-driver", "--description", "HYV Denied"});
  EXPECT_EQ(reg.status, 7) << reg.out << reg.err;
  EXPECT_NE(reg.err.find("hyvsetup: installer error "), std::string::npos) << reg.err;
  EXPECT_NE(reg.err.find("hyvsetup: the driver's entry was not written to " + sandbox.odbcinstIni() + "\n"),
            std::string::npos)
      << reg.err;
  EXPECT_EQ(hyvtest::readFile(sandbox.odbcinstIni()), drivers);

  // An apply stopped at the system file after it wrote the user's: the JSON error says
  // that something changed, and the message names what stays written.
  chmod(sandbox.dir().c_str(), 0777);
  chmod(sandbox.userIni().c_str(), 0666);
  RunOptions options;
  options.input = R"({"data_sources": [{"name": "Mine"}, {"name": "Shared", "scope": "system", "settings": {"DESC": "x"}}]})";
  const RunResult applied = nobody.run({"apply", "-", "--json"}, options);
  EXPECT_EQ(applied.status, 7) << applied.out << applied.err;
  const Json error = Json::parse(applied.out, nullptr, false);
  EXPECT_EQ(error["changed"], true) << applied.out;
  EXPECT_EQ(error["error"], "file") << applied.out;
  EXPECT_NE(applied.err.find("'Shared' failed; written before it: Mine"), std::string::npos) << applied.err;
  EXPECT_NE(hyvtest::readIniFile(sandbox.userIni()).find("Mine"), nullptr);
  EXPECT_EQ(hyvtest::readFile(sandbox.systemIni()), before);
  chmod(sandbox.dir().c_str(), 0700);
  chmod(hyvtest::OdbcSandbox::systemDir().c_str(), 0700);
}

// show, test and --dry-run only read: a writer holding the profile's lock does not
// stop them, while a request that writes waits for it and fails after the bounded wait.
// A data source that is not found in a file the user cannot read may exist all the
// same: the tool says that the file cannot be read, never "there is no data source".
TEST(HyvsetupTool, AFileThatCannotBeReadIsSaid) {
  hyvtest::OdbcSandbox sandbox;
  const NobodysTool nobody(sandbox);
  if (!nobody.why().empty()) GTEST_SKIP() << nobody.why();
  ASSERT_EQ(nobody.asCaller({"--system", "add", "Secret"}).status, 0);
  ASSERT_EQ(nobody.asCaller({"add", "Mine", "DESC=readable"}).status, 0);
  for (const std::string& path : {sandbox.dir(), hyvtest::OdbcSandbox::systemDir()}) chmod(path.c_str(), 0755);
  for (const std::string& path : {sandbox.userIni(), sandbox.odbcinstIni()}) chmod(path.c_str(), 0644);
  chmod(sandbox.systemIni().c_str(), 0600);
  const std::string before = hyvtest::readFile(sandbox.systemIni());
  const std::string said = "hyvsetup: " + realPath(sandbox.systemIni()) + " cannot be read: Permission denied";
  const struct {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> outHas;
  } cases[] = {
      {{"--system", "configure", "Secret", "DESC=x"}, said + "; nothing was changed\n", {}},
      {{"--system", "remove", "--if-exists", "Secret"}, said + "; nothing was changed\n", {}},
      {{"--system", "show", "Secret"}, said + "\n", {}},
      {{"list"}, said + "\n", {"Mine"}},  // the readable file is still listed
      // With --json one document: the error object, with what the readable file lists.
      {{"list", "--json"},
       said + "\n",
       {"{\"changed\": false, \"error\": \"file\", \"status\": 7, \"message\": \"" + said.substr(10) + "\"",
        "], \"data_sources\": [{\"name\": \"Mine\", \"scope\": \"user\""}},
  };
  for (const auto& c : cases) {
    std::string command;
    for (const std::string& a : c.args) command += " " + a;
    SCOPED_TRACE("hyvsetup" + command);
    const RunResult r = nobody.run(c.args);
    EXPECT_EQ(r.status, 7) << r.out << r.err;
    EXPECT_EQ(r.err, c.err);
    if (c.outHas.empty()) {
      EXPECT_EQ(r.out, "");
    }
    for (const auto& part : c.outHas) EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
    if (c.args.back() == "--json") {
      EXPECT_EQ(r.out.find("}\n"), r.out.size() - 2) << "one JSON document: " << r.out;
    }
  }
  EXPECT_EQ(hyvtest::readFile(sandbox.systemIni()), before);
  chmod(hyvtest::OdbcSandbox::systemDir().c_str(), 0700);
}

// A FIFO or a directory in the place of the profile is said as such, never taken for a
// file without the data source, and nothing waits on it.
TEST(HyvsetupTool, AProfileThatIsNoRegularFileIsSaid) {
  hyvtest::OdbcSandbox sandbox;
  const std::string ini = realPath(sandbox.userIni());
  const std::string said = "hyvsetup: " + ini + " is not a regular file";
  for (const char* kind : {"fifo", "directory"}) {
    SCOPED_TRACE(kind);
    unlink(ini.c_str());
    ASSERT_EQ(std::string(kind) == "fifo" ? mkfifo(ini.c_str(), 0600) : mkdir(ini.c_str(), 0700), 0);
    const struct {
      std::vector<std::string> args;
      std::string err;
    } cases[] = {
        {{"show", "S"}, said + "\n"},
        {{"configure", "S", "DESC=x"}, said + "; nothing was changed\n"},
        {{"list", "--user"}, said + "\n"},
    };
    for (const auto& c : cases) {
      const RunResult r = runTool(sandbox, c.args);
      EXPECT_EQ(r.status, 7) << c.args[0];  // a file error
      EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    const RunResult added = runTool(sandbox, {"add", "S"});
    EXPECT_EQ(added.status, 10);  // the setup library refused it
    EXPECT_NE(added.err.find(ini + " is not a regular file"), std::string::npos) << added.err;
    if (std::string(kind) == "fifo") unlink(ini.c_str()); else rmdir(ini.c_str());
  }
}

TEST(HyvsetupTool, ReadingCommandsDoNotWaitForTheLock) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=kept", "DB=" + sandbox.sampleDatabase()}).status, 0);
  const int lock = open((realPath(sandbox.userIni()) + ".lock").c_str(), O_RDWR);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  setenv("KQUTL16_PROFILE_LOCK_WAIT_MS", "300", 1);

  const struct {
    Args args;
    int status;
    const char* said;  // in stdout for status 0, in stderr otherwise
  } cases[] = {
      {{"show", "S"}, 0, "Description             DESC             file     kept\n"},
      {{"test", "S"}, 0, "\nConnection established!\n"},
      {{"--dry-run", "configure", "S", "QBS=16"}, 0, "\nDescription=kept\n"},
      {{"configure", "S", "QBS=16"}, 8, "another program is changing it"},  // worth a retry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
  }
  unsetenv("KQUTL16_PROFILE_LOCK_WAIT_MS");
  close(lock);
  EXPECT_EQ(*entry(sandbox.user(), "S", "QueryBlockSize"), "8");
}

// Without a terminal the sheet cannot be shown: the request fails with a reason and
// the tool does not wait for input that cannot come.
TEST(HyvsetupTool, EditWithoutATerminalFailsCleanly) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=kept"}).status, 0);
  const RunResult r = runTool(sandbox, {"edit", "S", "DESC=changed"}, /*withoutTerminal=*/true);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("hyvsetup: installer error ", 0), 0u) << r.err;
  EXPECT_EQ(*entry(sandbox.user(), "S", "Description"), "kept");
}

}  // namespace
