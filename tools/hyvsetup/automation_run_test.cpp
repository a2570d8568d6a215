// hyvsetup as scripts and configuration management drive it: apply and export of a
// desired state, change reports that tell whether anything was written, and exit
// statuses and JSON errors that tell the failures apart. Runs the built program against
// the real installer and the setup library in a private ODBC configuration.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <odbcinst.h>

#include "odbc_sandbox.h"
#include "tool_runner.h"

namespace {

using Args = std::vector<std::string>;
using Json = nlohmann::json;

// A missing section and a missing key both give "(none)", so a failed comparison prints something
// readable and no null pointer is followed. An entry that is there but empty gives "", which keeps
// the two apart.
std::string entryOf(const std::string& path, const std::string& section, const std::string& key) {
  const hyvtest::IniFile file = hyvtest::readIniFile(path);
  const hyvtest::IniSection* s = file.find(section);
  const std::string* value = s ? s->find(key) : nullptr;
  return value ? *value : "(none)";
}

// What identifies a file's version: its bytes, inode and modification time.
struct FileState {
  std::string bytes;
  ino_t inode = 0;
  long long mtimeNs = -1;
  // Compares all three members, so a file rewritten with the same bytes still counts as written
  // when its inode or its modification time differs.
  bool operator==(const FileState&) const = default;
};
// A file that is not there keeps the defaults (inode 0, time -1). Two missing states are therefore
// equal, and a file created in between shows up as a change.
FileState stateOf(const std::string& path) {
  FileState state;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return state;
  state.bytes = hyvtest::readFile(path);
  state.inode = info.st_ino;
  // Joins seconds and nanoseconds into one number: 2 s and 5 ns become 2000000005. Two writes
  // within the same second can so be told apart.
  state.mtimeNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return state;
}

// Registers a driver in the process-wide odbcinst.ini (through the installer, which
// keeps its cache right) with the setup library given; once per name and process.
void registerDriver(const char* name, const char* setup, const char* driver = HYV_SQLITE_ODBC_DRIVER) {
  // Called for its effect: the process-wide system folder has to be in place before the installer
  // is asked to write its odbcinst.ini.
  hyvtest::OdbcSandbox::systemDir();
  ASSERT_TRUE(SQLWritePrivateProfileString(name, "Driver", driver, "ODBCINST.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString(name, "Setup", setup, "ODBCINST.INI"));
}

// The path with every symbolic link resolved, as the tool names files.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  // Falls back to the path as given when it cannot be resolved, for instance because the file does
  // not exist.
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// Parses standard output with exceptions turned off. Output that is not JSON gives a discarded
// value, which is recorded as a failure together with both streams instead of ending the test with
// a throw.
Json parsed(const RunResult& r) {
  Json json = Json::parse(r.out, nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << r.out << r.err;
  return json;
}

// One row of the apply test: the commands that set the scene, the state fed to apply, and what
// must hold afterwards. A row with writes set to false is also compared file by file by the loop;
// a row that writes relies on its own check for the contents.
struct ApplyCase {
  const char* what;
  std::vector<Args> before;  // commands run first (each must succeed)
  std::string input;         // the desired state, on standard input
  Args options;              // after "apply -"
  int status;
  bool writes;  // false: both files keep bytes, inode and modification time
  std::function<void(const hyvtest::OdbcSandbox&, const RunResult&)> check;
};

// Runs each row in a fresh sandbox: set the scene, record both ini files, run apply on the row's
// input, then compare the status, the files and the report. The rows share no data sources, so
// their order does not matter.
TEST(HyvsetupAutomation, ApplyMakesTheStateItIsGivenAndWritesOnlyWhatChanges) {
  const std::vector<ApplyCase> cases = {
      {"add, one of each scope; values are stored as they read back",
       {},
       R"({"data_sources": [{"name": "Sales", "settings": {"SRVR": "db1", "PORT": "0080", "prot": "appc"}},
                            {"name": "Shared", "scope": "system", "settings": {"TR": true}}]})",
       {"--json"},
       0,
       true,
       [](const hyvtest::OdbcSandbox& s, const RunResult& r) {
         const Json report = parsed(r);
         EXPECT_EQ(report["changed"], true);
         EXPECT_EQ(report["data_sources"][0]["action"], "added");
         EXPECT_EQ(report["data_sources"][0]["before"], nullptr);
         // The report shows the value as stored, not as given: PORT "0080" becomes TcpPort "80".
         // In the same way "appc" is stored as "APPC" and the JSON value true as "1".
         EXPECT_EQ(report["data_sources"][0]["after"]["TcpPort"], "80");
         // The tool names files with symbolic links resolved, so the expected path has to be
         // resolved too.
         EXPECT_EQ(report["data_sources"][1]["file"], realPath(s.systemIni()));
         EXPECT_EQ(entryOf(s.userIni(), "Sales", "ServerName"), "db1");
         EXPECT_EQ(entryOf(s.userIni(), "Sales", "TcpPort"), "80");
         EXPECT_EQ(entryOf(s.userIni(), "Sales", "Protocol"), "APPC");
         EXPECT_EQ(entryOf(s.systemIni(), "Shared", "Trace"), "1");
       }},
      {"change one setting, keep the others",
       {{"add", "Sales", "SRVR=db1", "DESC=kept"}},
       R"({"data_sources": [{"name": "Sales", "settings": {"ServerName": "db2"}}]})",
       {"--json", "--diff"},
       0,
       true,
       [](const hyvtest::OdbcSandbox& s, const RunResult& r) {
         // Copies the entry out, because the parsed report is a temporary that is gone after this
         // statement.
         const Json entry = parsed(r)["data_sources"][0];
         EXPECT_EQ(entry["action"], "changed");
         EXPECT_EQ(entry["before"]["ServerName"], "db1");
         EXPECT_EQ(entry["after"]["ServerName"], "db2");
         // The newlines at both ends make the match cover two whole neighbouring lines, the old
         // value directly followed by the new one.
         EXPECT_NE(entry["diff"].get<std::string>().find("\n-ServerName=db1\n+ServerName=db2\n"), std::string::npos);
         EXPECT_EQ(entryOf(s.userIni(), "Sales", "ServerName"), "db2");
         // The desired state does not mention the description. apply works like add --update, so
         // settings that are not named keep their values.
         EXPECT_EQ(entryOf(s.userIni(), "Sales", "Description"), "kept");
       }},
      {"unchanged: the same values in other spellings write nothing",
       {{"add", "Sales", "SRVR=db1", "PROT=APPC", "PORT=80"}},
       R"({"data_sources": [{"name": "sales", "settings": {"srvr": "db1", "Protocol": "appc", "PORT": "080"}}]})",
       {"--json"},
       0,
       false,
       [](const hyvtest::OdbcSandbox&, const RunResult& r) {
         const Json report = parsed(r);
         EXPECT_EQ(report["changed"], false);
         EXPECT_EQ(report["data_sources"][0]["action"], "unchanged");
         // The input says "sales", but the data source was found without regard to case and is
         // reported under its stored name.
         EXPECT_EQ(report["data_sources"][0]["name"], "Sales");
       }},
      {"remove",
       {{"add", "Old"}, {"add", "Kept"}},
       "{\"data_sources\": [{\"name\": \"Old\", \"state\": \"absent\"}]}",
       {},
       0,
       true,
       [](const hyvtest::OdbcSandbox& s, const RunResult& r) {
         EXPECT_EQ(r.out, "Data source 'Old': removed.\n");
         // The pointer leads into a temporary IniFile, so it is only compared with null here and
         // not kept.
         EXPECT_EQ(s.user().find("Old"), nullptr);
         EXPECT_NE(s.user().find("Kept"), nullptr);
       }},
      {"absent and missing is done, whatever the other scope holds",
       {{"--system", "add", "Ghost"}},
       "{\"data_sources\": [{\"name\": \"Ghost\", \"state\": \"absent\"}]}",
       {"--json"},
       0,
       false,
       [](const hyvtest::OdbcSandbox&, const RunResult& r) {
         // Only the system scope holds Ghost, and the entry asks for the user scope. There is
         // nothing to remove there, so the entry counts as done and the system one stays.
         EXPECT_EQ(parsed(r)["changed"], false);
         EXPECT_EQ(parsed(r)["data_sources"][0]["action"], "unchanged");
       }},
      {"one invalid entry among valid ones: nothing written, every problem said",
       {{"add", "Kept", "SRVR=db1"}},
       R"({"data_sources": [{"name": "New"}, {"name": "Kept", "settings": {"SRVR": "db2"}},
                            {"name": "Bad", "settings": {"QBS": 500}}, {"name": "Worse", "settings": {"Colour": "x"}},
                            {"name": "Dup"}, {"name": "dup"}]})",
       {},
       2,
       false,
       [](const hyvtest::OdbcSandbox&, const RunResult& r) {
         // Reports are printed only after all entries have been planned without a problem, so
         // standard output stays empty. The valid entries New and Kept come first in the list and
         // still must not be written.
         EXPECT_EQ(r.out, "");
         // Places count from 0, and names are compared without regard to case: "dup" at place 5
         // repeats "Dup" at place 4. All three messages must appear in one run, which shows that
         // planning goes on after the first problem.
         for (const char* said : {"data_sources[2] 'Bad': QueryBlockSize: '500' is not a number from 1 to 64",
                                  "data_sources[3] 'Worse': Colour: unknown setting",
                                  "data_sources[5]: 'dup' is given twice (also at data_sources[4])"})
           EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
       }},
      {"check mode reports the change and writes nothing",
       {{"add", "Sales", "SRVR=db1"}},
       R"({"data_sources": [{"name": "Sales", "settings": {"SRVR": "db2"}}, {"name": "New"}]})",
       {"--check", "--json"},
       0,
       false,
       [](const hyvtest::OdbcSandbox&, const RunResult& r) {
         const Json report = parsed(r);
         // In check mode, changed means that a real run would write. The loop's file comparison
         // proves that this run did not.
         EXPECT_EQ(report["changed"], true);
         EXPECT_EQ(report["check"], true);
         EXPECT_EQ(report["data_sources"][0]["after"]["ServerName"], "db2");
         EXPECT_EQ(report["data_sources"][1]["action"], "added");
       }},
      {"the INI form that --dry-run prints",
       {},
       "; hyvsetup --dry-run: nothing was written. The system data sources would get this section:\n"
       "[FromIni]\nDriver=HYV ODBC Driver\nServerName=db9\n",
       {},
       0,
       true,
       [](const hyvtest::OdbcSandbox& s, const RunResult& r) {
         EXPECT_EQ(r.out, "System data source 'FromIni': added.\n");
         // No option names a scope here. The system scope comes from the comment line above the
         // section, so the entry must land in the system file.
         EXPECT_EQ(entryOf(s.systemIni(), "FromIni", "ServerName"), "db9");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that each row gets an empty user file. The system file belongs
    // to the process and outlives the sandbox, so it has to be emptied by hand.
    hyvtest::OdbcSandbox sandbox;
    hyvtest::writeFile(sandbox.systemIni(), "");
    for (const auto& step : c.before) ASSERT_EQ(runTool(sandbox, step).status, 0) << step[0];
    // Taken after the preparing commands, so that only what apply itself writes can make a
    // difference.
    const FileState user = stateOf(sandbox.userIni()), system = stateOf(sandbox.systemIni());
    Args args{"apply", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunOptions options;
    options.input = c.input;
    const RunResult r = runTool(sandbox, args, options);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (!c.writes) {
      EXPECT_TRUE(stateOf(sandbox.userIni()) == user) << hyvtest::readFile(sandbox.userIni());
      EXPECT_TRUE(stateOf(sandbox.systemIni()) == system) << hyvtest::readFile(sandbox.systemIni());
    }
    c.check(sandbox, r);
  }
  // The sandbox's destructor does not touch the system file; left as it is, the last row's data
  // source would show up in later tests of this process.
  hyvtest::writeFile(hyvtest::OdbcSandbox::systemIni(), "");
}

// What export prints, apply takes back without a change, in both forms and scopes.
TEST(HyvsetupAutomation, ExportThenApplyChangesNothing) {
  hyvtest::OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.systemIni(), "");
  for (const Args& step : {Args{"add", "Sales", "SRVR=db1", "DESC=Monthly reports", "PROT=APPC"},
                           Args{"add", "Empty"}, Args{"--system", "add", "Shared", "DB=/srv/shared.db"}})
    ASSERT_EQ(runTool(sandbox, step).status, 0);
  // Another program's key stays where it is and is no setting of the export; a section
  // written by hand holds only some rows (the others read as their defaults).
  hyvtest::writeFile(sandbox.userIni(), hyvtest::readFile(sandbox.userIni()) +
                                            "Colour=blue\n\n[Hand]\nDriver=HYV ODBC Driver\nServerName=db7\n");
  // Recorded after the edit by hand, so the states include the foreign key and the Hand section.
  // The comparison at the end then shows that three rounds of export and apply touched neither.
  const FileState user = stateOf(sandbox.userIni()), system = stateOf(sandbox.systemIni());
  for (const Args& exportArgs : {Args{"export"}, Args{"export", "--json"}, Args{"export", "sales", "--user"}}) {
    SCOPED_TRACE(exportArgs.back());
    const RunResult exported = runTool(sandbox, exportArgs);
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Export takes only keys that have a row in the attribute table, so the foreign key must not
    // appear. Had it been exported, apply would refuse it as an unknown setting.
    EXPECT_EQ(exported.out.find("Colour"), std::string::npos) << exported.out;
    RunOptions options;
    // The output goes back in unedited, which makes apply recognise the INI form and the JSON form
    // by itself.
    options.input = exported.out;
    const RunResult applied = runTool(sandbox, {"apply", "-", "--json"}, options);
    ASSERT_EQ(applied.status, 0) << applied.err;
    const Json report = parsed(applied);
    EXPECT_EQ(report["changed"], false) << applied.out;
    // The full exports hold Sales, Empty and Hand from the user scope and Shared from the system
    // scope, 4 in all. The export with three arguments names one data source in one scope and
    // holds 1.
    EXPECT_EQ(report["data_sources"].size(), exportArgs.size() == 3 ? 1u : 4u);
  }
  EXPECT_TRUE(stateOf(sandbox.userIni()) == user);
  EXPECT_TRUE(stateOf(sandbox.systemIni()) == system);
  // A name asked for and not found is an error, status 5, and not an empty export.
  EXPECT_EQ(runTool(sandbox, {"export", "Nope"}).status, 5);
  hyvtest::writeFile(hyvtest::OdbcSandbox::systemIni(), "");
}

// Every write command says whether it changed anything; an unchanged one leaves the
// file as it was (inode and modification time).
TEST(HyvsetupAutomation, WriteCommandsReportWhetherTheyChangedAnything) {
  // One sandbox carries the whole sequence, and each step builds on the one before: add, repeat
  // without a change, change, remove, remove again. The steps cannot be reordered or left out
  // singly.
  hyvtest::OdbcSandbox sandbox;
  RunResult r = runTool(sandbox, {"add", "S", "SRVR=db1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json report = parsed(r);
  EXPECT_EQ(report["changed"], true);
  EXPECT_EQ(report["action"], "added");
  EXPECT_EQ(report["file"], realPath(sandbox.userIni()));

  FileState before = stateOf(sandbox.userIni());
  // Three ways to ask for what is already there: the same value, the same value through add
  // --update with the key in lower case, and no settings at all.
  for (const Args& same : {Args{"configure", "S", "SRVR=db1"}, Args{"add", "S", "--update", "srvr=db1"},
                           Args{"configure", "S"}}) {
    r = runTool(sandbox, same);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Data source 'S' unchanged; nothing was written.\n");
  }
  r = runTool(sandbox, {"configure", "S", "SRVR=db1", "--json"});
  EXPECT_EQ(parsed(r)["changed"], false);
  EXPECT_EQ(parsed(r)["before"], parsed(r)["after"]);
  // One comparison covers the four commands since the state was recorded, the three of the loop
  // and the one with --json.
  EXPECT_TRUE(stateOf(sandbox.userIni()) == before);

  r = runTool(sandbox, {"configure", "S", "SRVR=db2", "--diff"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The hunk spans 7 lines on both sides: three lines of context, the changed ServerName, and
  // three more lines of context. The section's header counts as a line, and the closing message
  // follows the diff directly.
  EXPECT_NE(r.out.find("@@ -1,7 +1,7 @@\n [S]\n Driver=HYV ODBC Driver\n Description=\n-ServerName=db1\n+ServerName=db2\n"
                       " Location=\n Protocol=TCP/IP\n LogonID=\nData source 'S' configured.\n"),
            std::string::npos)
      << r.out;

  r = runTool(sandbox, {"remove", "S", "--json"});
  report = parsed(r);
  EXPECT_EQ(report["action"], "removed");
  // null stands for a section that is not there: after a removal, and before an addition.
  EXPECT_EQ(report["after"], nullptr);
  EXPECT_EQ(report["before"]["ServerName"], "db2");
  // The data source is already gone, and --if-exists turns that into a run without a change.
  r = runTool(sandbox, {"remove", "S", "--if-exists", "--json"});
  EXPECT_EQ(parsed(r)["changed"], false);

  // A user data source that would hide a system one of the same name is said.
  hyvtest::writeFile(sandbox.systemIni(), "");
  // The system data source has to exist first, since the note is about what the user one hides at
  // the moment it is added.
  ASSERT_EQ(runTool(sandbox, {"--system", "add", "Both"}).status, 0);
  r = runTool(sandbox, {"add", "Both"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole of standard error is compared, so the note must come exactly once and with nothing
  // else. It is no failure: the status stays 0.
  EXPECT_EQ(r.err, "hyvsetup: note: the system data sources have a data source 'Both' too; this one hides it from "
                   "this user\n");
  hyvtest::writeFile(sandbox.systemIni(), "");

  // The driver's registration: --if-missing takes no second count.
  const Args registration{"register-driver", "--description", "HYV Once", "--setup-lib", HYV_SETUP_LIBRARY,
                          "--driver-lib", HYV_SQLITE_ODBC_DRIVER, "--if-missing", "--json"};
  r = runTool(sandbox, registration);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parsed(r)["changed"], true);
  const FileState drivers = stateOf(hyvtest::OdbcSandbox::odbcinstIni());
  r = runTool(sandbox, registration);
  EXPECT_EQ(parsed(r)["changed"], false);
  // A second registration without a second count: the usage count is still 1 and the file is
  // untouched. That is also why the single unregister below removes the section instead of only
  // lowering the count.
  EXPECT_EQ(parsed(r)["after"]["UsageCount"], "1");
  EXPECT_TRUE(stateOf(hyvtest::OdbcSandbox::odbcinstIni()) == drivers);
  r = runTool(sandbox, {"unregister-driver", "--description", "HYV Once", "--json"});
  EXPECT_EQ(parsed(r)["action"], "removed");
  EXPECT_EQ(parsed(r)["after"], nullptr);
}

// One row of the failure test. kind also decides whether standard output is parsed as an error
// object. The row with status 8 is the one for which the loop holds the lock.
struct ExitCase {
  const char* what;
  std::vector<Args> before;
  Args args;
  int status;
  const char* kind;  // the JSON error's "error" ("" for a command without --json)
  std::string said;  // a part of the message
  bool stdoutFull = false;       // stdout is /dev/full
  bool withoutTerminal = false;  // no controlling terminal
};

// One row per kind of failure: its status, and with --json the error object.
TEST(HyvsetupAutomation, ExitStatusesAndJsonErrorsTellTheFailuresApart) {
  // Two registrations that fail in different ways: a setup library that does not exist, and one
  // that exists but belongs to another driver. Both end in status 9 with messages of their own.
  registerDriver("HYV Gone Setup", "/nonexistent/libhyvsetup.so");
  registerDriver("HYV Foreign Setup", HYV_SQLITE_ODBC_DRIVER);
  const std::vector<ExitCase> cases = {
      {"usage", {}, {"add", "S", "Colour=blue", "--json"}, 2, "usage", "Colour: unknown setting"},
      {"usage before the command is known", {}, {"--json", "--bogus"}, 2, "usage", "unknown option '--bogus'"},
      {"not found, the other scope named", {{"--system", "add", "Shared"}}, {"show", "Shared", "--json"}, 5,
       "not_found", "but the system data sources have 'Shared' (--system shows it)"},
      {"--if-exists on a name only in the other scope", {{"--system", "add", "Shared"}},
       {"remove", "Shared", "--if-exists", "--json"}, 5, "not_found", "(--system works on it)"},
      {"exists already", {{"add", "Dup"}}, {"add", "dup", "--json"}, 6, "exists", "data source 'Dup' exists already"},
      {"a file that cannot be read", {}, {"apply", "/nonexistent/state.json", "--json"}, 7, "file",
       "/nonexistent/state.json cannot be read: No such file or directory"},
      {"standard output that cannot be written", {{"add", "S"}}, {"list", "--json"}, 7, "",
       "standard output could not be written (No space left on device)", true},
      {"the lock held by another program", {{"add", "S"}}, {"configure", "S", "QBS=16", "--json"}, 8, "lock_busy",
       "another program is changing it"},
      {"an unknown driver", {}, {"--driver", "No Such Driver", "add", "S", "--json"}, 9, "driver",
       "the driver 'No Such Driver' is not registered with the installer"},
      {"a setup library that is missing", {}, {"--driver", "HYV Gone Setup", "add", "S", "--json"}, 9, "driver",
       "the driver 'HYV Gone Setup' cannot be used: its setup library /nonexistent/libhyvsetup.so is missing"},
      {"another driver's setup library", {}, {"--driver", "HYV Foreign Setup", "add", "S", "--json"}, 9, "driver",
       std::string("the driver 'HYV Foreign Setup' is not this library's: its setup library ") +
           HYV_SQLITE_ODBC_DRIVER + " is another driver's"},
      {"refused by the setup library: no terminal for the sheet", {{"add", "S"}}, {"edit", "S"}, 10, "",
       "hyvsetup: installer error 1: The setup sheet cannot be shown", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hyvtest::OdbcSandbox sandbox;
    hyvtest::writeFile(sandbox.systemIni(), "");
    for (const auto& step : c.before) ASSERT_EQ(runTool(sandbox, step).status, 0);
    const FileState user = stateOf(sandbox.userIni()), system = stateOf(sandbox.systemIni());
    int lock = -1;
    if (c.status == 8) {
      // The lock file is named after the resolved path of the ini file. It has to be the very file
      // the tool locks, or the two would not meet and the command would succeed.
      lock = open((realPath(sandbox.userIni()) + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
      // Limits the tool's wait for the lock to 200 ms, so that the row ends soon. It must be set
      // before the tool is started and is taken back afterwards, as the other rows share this
      // environment.
      setenv("KQUTL16_PROFILE_LOCK_WAIT_MS", "200", 1);
    }
    RunOptions options;
    // Writing to /dev/full fails with "No space left on device", which gives a full disk without
    // filling one.
    if (c.stdoutFull) options.stdoutPath = "/dev/full";
    options.withoutTerminal = c.withoutTerminal;
    const RunResult r = runTool(sandbox, c.args, options);
    if (lock >= 0) {
      unsetenv("KQUTL16_PROFILE_LOCK_WAIT_MS");
      // Closing the descriptor gives up the lock, so the next row starts without it.
      close(lock);
    }
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The message goes to standard error with and without --json, so this holds for each row.
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // Two rows have no error object to read: the one whose standard output is /dev/full, and edit,
    // which is run without --json.
    if (!std::string(c.kind).empty()) {
      const Json error = parsed(r);
      EXPECT_EQ(error["changed"], false);
      EXPECT_EQ(error["error"], c.kind) << r.out;
      EXPECT_EQ(error["status"], c.status);
      bool said = false;
      // The object may carry several messages, and the expected text may be in any one of them.
      for (const auto& message : error["messages"]) said = said || message.get<std::string>().find(c.said) != std::string::npos;
      EXPECT_TRUE(said) << r.out;
    }
    // Whatever the failure, neither file may have been touched, not even rewritten with the same
    // bytes.
    EXPECT_TRUE(stateOf(sandbox.userIni()) == user) << c.what;
    EXPECT_TRUE(stateOf(sandbox.systemIni()) == system) << c.what;
  }
  hyvtest::writeFile(hyvtest::OdbcSandbox::systemIni(), "");
}

// The registered drivers, with their libraries and whether they exist and load.
TEST(HyvsetupAutomation, DriversListsEachLibraryWithItsState) {
  // Registered here again so that the test also works when run alone; repeating it writes the same
  // two values.
  registerDriver("HYV Gone Setup", "/nonexistent/libhyvsetup.so");
  hyvtest::OdbcSandbox sandbox;
  const RunResult r = runTool(sandbox, {"drivers", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json drivers = parsed(r);
  // Both stay null when the driver is not listed. Looking up a key in a null value gives null
  // again, so the comparisons below fail one by one without a crash.
  Json ours, gone;
  for (const auto& d : drivers) {
    if (d["name"] == "HYV ODBC Driver") ours = d;
    if (d["name"] == "HYV Gone Setup") gone = d;
  }
  EXPECT_EQ(ours["setup"]["path"], HYV_SETUP_LIBRARY);
  EXPECT_EQ(ours["setup"]["loads"], true);
  EXPECT_EQ(ours["this_setup_library"], true);
  EXPECT_EQ(ours["driver"]["loads"], true);
  EXPECT_EQ(gone["setup"]["exists"], false);
  EXPECT_EQ(gone["setup"]["loads"], false);
  EXPECT_EQ(gone["this_setup_library"], false);
  const RunResult table = runTool(sandbox, {"drivers"});
  // The newline before the name and the blank after it tie the match to the start of a row and to
  // the full name.
  const size_t line = table.out.find("\nHYV Gone Setup ");
  ASSERT_NE(line, std::string::npos) << table.out;
  // line is the position of the newline before the row, so the text starts one further on. With
  // line at 100 and the row's end at 160, the row is the 59 characters from 101.
  const std::string row = table.out.substr(line + 1, table.out.find('\n', line + 1) - line - 1);
  EXPECT_NE(row.find("  /nonexistent/libhyvsetup.so  "), std::string::npos) << row;
  // "  missing" has 9 characters: the state must be the last column, with no blanks after it.
  EXPECT_EQ(row.substr(row.size() - 9), "  missing") << row;

  // A data source may be added before its driver is installed; the tool says so.
  registerDriver("HYV Not Yet", HYV_SETUP_LIBRARY, "/nonexistent/libhyvodbc.so");
  // Adding needs the setup library, which exists; the driver library matters only when connecting.
  // So the command succeeds, and the missing file is mentioned in a note.
  const RunResult added = runTool(sandbox, {"--driver", "HYV Not Yet", "add", "Early"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, "hyvsetup: note: the driver 'HYV Not Yet' has its library /nonexistent/libhyvodbc.so missing; "
                       "connections will fail until it is installed\n");
}

}  // namespace
