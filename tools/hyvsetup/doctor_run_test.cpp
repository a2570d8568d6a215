// hyvsetup doctor against broken setups, each a small fixture (files and environment of
// its own), through the real installer, driver manager and SQLite ODBC driver. Where a
// finding has a repair, doctor --fix runs and unixODBC's own reader
// (SQLGetPrivateProfileString, in a process with the fixture's environment) checks the
// result, and the file's bytes show that nothing else changed. Also file data sources:
// written by the tool and read by SQLReadFileDSN, written by SQLWriteFileDSN and read by
// the tool, and a connection through FILEDSN=.
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <odbcinst.h>

#include "odbc_sandbox.h"
#include "test_variants.h"
#include "staged_build.h"

namespace {

// A private ODBC configuration: sys/odbcinst.ini registering "HYV ODBC Driver" (the
// SQLite driver, our setup library) plus what a case adds, sys/odbc.ini, user.ini, and
// the environment that points every reader there (iODBC's variables too).
class Fixture {
 public:
  Fixture() {
    char name[] = "/tmp/hyvdoctorXXXXXX";
    dir_ = mkdtemp(name);
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/sys");
    write("sys/odbcinst.ini", "[HYV ODBC Driver]\nDriver=" HYV_SQLITE_ODBC_DRIVER "\nSetup=" HYV_SETUP_LIBRARY "\n\n");
    env_ = {{"ODBCSYSINI", dir_ + "/sys"},
            {"ODBCINI", dir_ + "/user.ini"},
            {"SYSODBCINI", dir_ + "/sys/odbc.ini"},
            {"SYSODBCINSTINI", dir_ + "/sys/odbcinst.ini"},
            {"HOME", dir_},
            {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
            {"KQUTL16_PROFILE_LOCK_WAIT_MS", "2000"}};
    // What the test run itself is given: the installer under test, the sanitizers' options.
    for (const char* variable : {"LD_LIBRARY_PATH", "HYV_INSTALLER_UNDER_TEST", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                             "LSAN_OPTIONS"})
      if (const char* value = std::getenv(variable)) env_[variable] = value;
  }
  ~Fixture() { std::filesystem::remove_all(dir_); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
  void write(const std::string& relative, const std::string& text) const { hyvtest::writeFile(path(relative), text); }
  std::string read(const std::string& relative) const { return hyvtest::readFile(path(relative)); }
  void addDriver(const std::string& text) const { write("sys/odbcinst.ini", read("sys/odbcinst.ini") + text); }
  std::map<std::string, std::string>& env() { return env_; }
  const std::map<std::string, std::string>& env() const { return env_; }

  // Replaces this process's environment with the fixture's (in a child only).
  void adoptEnvironment() const {
    clearenv();
    for (const auto& [k, v] : env_) setenv(k.c_str(), v.c_str(), 1);
  }

 private:
  std::string dir_;
  std::map<std::string, std::string> env_;
};

struct RunResult {
  int status = -1;
  std::string out, err;
};

// The build copied where another user can reach it (the build tree may sit where only
// its owner enters); null, with *why set, when it cannot be had.
const hyvtest::StagedBuild* stagedTool(std::string* why) {
  static const hyvtest::StagedBuild staged(HYVSETUP_TOOL);
  if (staged.error().empty()) return &staged;
  if (why) *why = "the tool cannot be staged for another user: " + staged.error();
  return nullptr;
}

// Runs the tool in the fixture's environment (stdin /dev/null); killed after 60 s. As
// another user (asUser not 0) it runs from the staged copy, which the fixture's driver
// entry then names as its setup library.
RunResult runTool(const Fixture& fixture, const std::vector<std::string>& args, uid_t asUser = 0) {
  const std::string outPath = fixture.path("tool.out"), errPath = fixture.path("tool.err");
  const hyvtest::StagedBuild* staged = asUser != 0 ? stagedTool(nullptr) : nullptr;
  if (asUser != 0 && !staged) return RunResult{};
  if (staged) {
    std::string drivers = fixture.read("sys/odbcinst.ini");
    for (size_t at; (at = drivers.find(HYV_SETUP_LIBRARY)) != std::string::npos;)
      drivers.replace(at, std::strlen(HYV_SETUP_LIBRARY), staged->setupLibrary());
    fixture.write("sys/odbcinst.ini", drivers);
  }
  std::vector<char*> argv{const_cast<char*>(staged ? staged->program().c_str() : HYVSETUP_TOOL)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (asUser != 0 && (setgroups(0, nullptr) != 0 || setgid(asUser) != 0 || setuid(asUser) != 0)) _exit(124);
    fixture.adoptEnvironment();
    if (staged && !staged->libraryPath().empty()) setenv("LD_LIBRARY_PATH", staged->libraryPath().c_str(), 1);
    // The build tree's program runs on the test variants, which read the lock wait above.
    if (!staged) setenv("LD_LIBRARY_PATH", hyvtest::libraryPathWithTestVariants().c_str(), 1);
    alarm(60);  // survives the exec: a hung tool dies of it
    execv(argv[0], argv.data());
    _exit(126);
  }
  RunResult result;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = hyvtest::readFile(outPath);
  result.err = hyvtest::readFile(errPath);
  return result;
}

// What work (run in a child with the fixture's environment) writes to its descriptor.
std::string inFixtureProcess(const Fixture& fixture, const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    fixture.adoptEnvironment();
    alarm(30);
    const std::string text = work();
    (void)!::write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return text;
}

// unixODBC's own reading of one value ("(none)" when it has none).
std::string installerValue(const Fixture& fixture, const std::string& section, const std::string& key,
                           UWORD mode = ODBC_BOTH_DSN) {
  return inFixtureProcess(fixture, [&] {
    SQLSetConfigMode(mode);
    char value[1024] = {};
    SQLGetPrivateProfileString(section.c_str(), key.c_str(), "(none)", value, sizeof value, "ODBC.INI");
    return std::string(value);
  });
}

// The findings of a doctor --json run.
nlohmann::json findings(const RunResult& r) {
  const auto parsed = nlohmann::json::parse(r.out, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("findings")) return nlohmann::json::array();
  return parsed["findings"];
}

// The finding of that id (null when there is none).
nlohmann::json findingOf(const nlohmann::json& all, const std::string& id) {
  for (const auto& f : all)
    if (f["id"] == id) return f;
  return nullptr;
}

std::string evidenceOf(const nlohmann::json& finding) {
  std::string text;
  for (const auto& e : finding["evidence"]) text += e.get<std::string>() + "\n";
  return text;
}

constexpr const char* kDriverLine = "Driver=HYV ODBC Driver\n";

// One broken setup: the files, the doctor command, the finding it must report, and where
// there is a repair, what unixODBC reads afterwards and the file's bytes.
struct BrokenSetup {
  const char* what;
  std::map<std::string, std::string> files;  // relative path -> contents ("$DIR" is the fixture's directory)
  std::string drivers;                       // added to odbcinst.ini
  std::vector<std::string> args;             // after "doctor"
  int status;
  const char* id;
  const char* severity;
  std::string evidence;  // a part of the finding's evidence ("" for none)
  // The repair: unixODBC's reading of section/key afterwards (mode both), and the
  // repaired file's bytes.
  struct {
    std::string section, key, value, file, bytes;
  } fixed;
};

// Each case's files name its data source in [ODBC Data Sources], as iODBC needs, so
// that only the case's own finding shows; but not where that is the finding.
bool listed(const BrokenSetup& c, const std::string& file) {
  return std::string(c.id) != "iodbc-not-listed" && (file == "user.ini" || file == "sys/odbc.ini");
}
std::string listing(const BrokenSetup& c) { return "\n[ODBC Data Sources]\n" + c.args[0] + "=HYV ODBC Driver\n"; }

std::string replaceDir(std::string text, const Fixture& fixture) {
  for (size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, fixture.dir());
  return text;
}

// A 32-bit x86 ELF header for a shared object, with an empty program header and some
// padding: enough for the check, and for the loader to read as far as the class and
// refuse it.
std::string elf32Header() {
  Elf32_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS32;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_386;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof header;
  header.e_phoff = sizeof header;
  header.e_phentsize = sizeof(Elf32_Phdr);
  header.e_phnum = 1;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(sizeof(Elf32_Phdr) + 512, '\0');
}

TEST(HyvsetupDoctor, ReportsEachBrokenSetupAndRepairsTheSafeOnes) {
  const std::string dsn = "[Sales]\n" + std::string(kDriverLine) + "Database=$DIR/sales.db\n";
  const std::vector<BrokenSetup> cases = {
      {"a byte-order mark hides the whole system file",
       {{"sys/odbc.ini", "\xEF\xBB\xBF[Shared]\nDriver=HYV ODBC Driver\nDatabase=$DIR/s.db\n"}}, "",
       {"Shared"}, 21, "byte-order-mark", "error", "bytes EF BB BF",
       {"Shared", "Database", "$DIR/s.db", "sys/odbc.ini", "[Shared]\nDriver=HYV ODBC Driver\nDatabase=$DIR/s.db\n"}},
      {"indented entries of the system file come back empty while a user file exists",
       {{"sys/odbc.ini", "[Shared]\nDriver=HYV ODBC Driver\n  Database=$DIR/s.db\n# kept\n\tDescription = two\n"},
        {"user.ini", "[Mine]\n" + std::string(kDriverLine)}},
       "", {"Shared"}, 21, "indented-entries", "error", "lines 3, 5",
       {"Shared", "Database", "$DIR/s.db", "sys/odbc.ini",
        "[Shared]\nDriver=HYV ODBC Driver\nDatabase=$DIR/s.db\n# kept\nDescription = two\n"}},
      {"the driver under another spelling",
       {{"user.ini", "; mine\n[Sales]\nDriver = hyv-odbc  driver\nDatabase=$DIR/sales.db\n"}}, "", {"Sales"}, 21,
       "driver-other-spelling", "error", "Driver=hyv-odbc  driver",
       {"Sales", "Driver", "HYV ODBC Driver", "user.ini",
        "; mine\n[Sales]\nDriver=HYV ODBC Driver\nDatabase=$DIR/sales.db\n"}},
      {"the driver in another case", {{"user.ini", "[Sales]\nDriver=hyv odbc driver\nDatabase=$DIR/sales.db\n"}}, "", {"Sales"}, 20,
       "driver-other-spelling", "warning", "", {"Sales", "Driver", "HYV ODBC Driver", "", ""}},
      {"a driver that is not registered", {{"user.ini", "[Sales]\nDriver=Gone Driver\n"}}, "", {"Sales"}, 21,
       "driver-not-registered", "error", "registered drivers: HYV ODBC Driver", {}},
      {"a name that is in neither file", {{"user.ini", dsn}}, "", {"Sale"}, 21, "not-found", "error",
       "similar names: Sales (user)", {}},
      {"a user data source hides the system one",
       {{"user.ini", dsn}, {"sys/odbc.ini", "[SALES]\nDriver=HYV ODBC Driver\nDatabase=$DIR/other.db\nPWD=secret\n"}},
       "", {"Sales"}, 20, "shadowed", "warning",
       "differs: Database: user $DIR/sales.db, system $DIR/other.db\ndiffers: PWD: user (none), system ********", {}},
      {"the driver's library is missing", {{"user.ini", "[Sales]\nDriver=Gone Lib\n"}},
       "[Gone Lib]\nDriver=$DIR/nothing/libgone.so\n", {"Sales"}, 21, "library-missing", "error",
       "$DIR/nothing/libgone.so: No such file or directory", {}},
      {"a 32-bit driver under a 64-bit driver manager",
       {{"user.ini", "[Sales]\nDriver=Old Driver\n"}, {"lib32.so", elf32Header()}},
       "[Old Driver]\nDriver=$DIR/lib32.so\n", {"Sales"}, 21, "library-architecture", "error",
       "wrong ELF class: ELFCLASS32", {}},
      {"a driver whose own dependency is missing", {{"user.ini", "[Sales]\nDriver=Needy\n"}},
       "[Needy]\nDriver=" HYV_FIXTURE_NEEDS_DEPENDENCY "\n", {"Sales"}, 21, "library-not-loadable", "error",
       "libdoctor_fixture_dependency.so: cannot open shared object file", {}},
      {"a line the installer cuts",
       {{"user.ini", dsn + "Description=" + std::string(1100, 'x') + "\n"}}, "", {"Sales"}, 21, "line-too-long",
       "error", ":4: Description=", {}},
      {"a key given twice", {{"user.ini", dsn + "database=$DIR/second.db\n"}}, "", {"Sales"}, 20, "duplicate-key",
       "warning", ":3: Database=$DIR/sales.db (used)", {}},
      {"a section given twice", {{"user.ini", dsn + "[sales]\nDescription=late\n"}}, "", {"Sales"}, 20,
       "duplicate-section", "warning", ":4: ignored", {}},
      {"a value with trailing blanks", {{"user.ini", dsn + "Description=spaced  \n"}}, "", {"Sales"}, 20,
       "trailing-blanks", "warning", "'spaced  ' is read as 'spaced'", {}},
      {"iODBC's list of data sources lacks the name", {{"user.ini", dsn}}, "", {"Sales"}, 20, "iodbc-not-listed",
       "warning", "",
       {"ODBC Data Sources", "Sales", "HYV ODBC Driver", "user.ini", dsn + "\n[ODBC Data Sources]\nSales=HYV ODBC Driver\n\n"}},
      {"a connection that fails", {{"user.ini", "[Sales]\n" + std::string(kDriverLine) + "Database=$DIR/no/dir/x.db\n"}},
       "", {"Sales"}, 21, "connection-failed", "error", "connect failed", {}},
  };
  const bool iodbc = std::filesystem::exists("/usr/lib/x86_64-linux-gnu/libiodbc.so.2") ||
                     std::filesystem::exists("/usr/lib/libiodbc.so.2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    for (const auto& [file, text] : c.files) {
      // Every other case lists its data source for iODBC, so that only its own finding shows.
      std::string contents = replaceDir(text, fixture);
      if (listed(c, file)) contents += listing(c);
      fixture.write(file, contents);
    }
    if (!c.drivers.empty()) fixture.addDriver(replaceDir(c.drivers, fixture));
    if (std::string(c.id) == "iodbc-not-listed" && !iodbc) {
      ADD_FAILURE() << "iODBC (libiodbc2) is not installed, which scripts/install-deps.sh installs";
      continue;
    }
    std::vector<std::string> args{"doctor"};
    for (const auto& a : c.args) args.push_back(a);
    args.push_back("--json");
    args.push_back("--timeout");
    args.push_back("5");
    const RunResult r = runTool(fixture, args);
    const nlohmann::json all = findings(r);
    const nlohmann::json f = findingOf(all, c.id);
    ASSERT_FALSE(f.is_null()) << r.out << r.err;
    EXPECT_EQ(f["severity"], c.severity) << f.dump();
    EXPECT_NE(evidenceOf(f).find(replaceDir(c.evidence, fixture)), std::string::npos) << f.dump();
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(evidenceOf(f).find("secret"), std::string::npos);
    if (c.fixed.section.empty()) {
      EXPECT_TRUE(f["fix"].is_null()) << f.dump();
      continue;
    }
    ASSERT_FALSE(f["fix"].is_null()) << f.dump();
    const std::string value = replaceDir(c.fixed.value, fixture);
    EXPECT_NE(installerValue(fixture, c.fixed.section, c.fixed.key), value) << "already so before the repair";
    // --dry-run lists and writes nothing.
    std::map<std::string, std::string> before;
    for (const auto& [file, text] : c.files) before[file] = fixture.read(file);
    args.insert(args.begin() + 1 + static_cast<long>(c.args.size()), {"--fix", "--dry-run"});
    RunResult dry = runTool(fixture, args);
    EXPECT_NE(dry.err.find("would fix: "), std::string::npos) << dry.err;
    for (const auto& [file, text] : before) EXPECT_EQ(fixture.read(file), text) << file;
    args.erase(std::find(args.begin(), args.end(), "--dry-run"));
    const RunResult fixedRun = runTool(fixture, args);
    EXPECT_NE(fixedRun.err.find("fixing: "), std::string::npos) << fixedRun.err;
    const nlohmann::json after = findingOf(findings(fixedRun), c.id);
    ASSERT_FALSE(after.is_null()) << fixedRun.out;
    EXPECT_TRUE(after["fixed"].get<bool>()) << fixedRun.out << fixedRun.err;
    EXPECT_EQ(installerValue(fixture, c.fixed.section, c.fixed.key), value);
    if (!c.fixed.file.empty()) {
      std::string expected = replaceDir(c.fixed.bytes, fixture);
      if (listed(c, c.fixed.file)) expected += listing(c);
      EXPECT_EQ(fixture.read(c.fixed.file), expected);
    }
  }
}

// The data-source list of SQLDataSources stops at 4 KB of names: doctor says which data
// sources fall beyond it, and the real driver manager agrees.
TEST(HyvsetupDoctor, TellsWhichDataSourcesTheListLeavesOut) {
  Fixture fixture;
  std::string text, listed = "[ODBC Data Sources]\n";
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DataSource_%04d", i);
    text += std::string("[") + name + "]\n" + kDriverLine + "\n";
    listed += std::string(name) + "=HYV ODBC Driver\n";
  }
  fixture.write("user.ini", text + listed);
  auto seenBySqlDataSources = [&](const std::string& name) {
    return inFixtureProcess(fixture, [&] {
      SQLHENV env = SQL_NULL_HENV;
      SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
      SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
      SQLCHAR got[256], description[256];
      SQLSMALLINT gotLength = 0, descriptionLength = 0;
      std::string found = "no";
      for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
           SQL_SUCCEEDED(SQLDataSources(env, direction, got, sizeof got, &gotLength, description, sizeof description,
                                        &descriptionLength));
           direction = SQL_FETCH_NEXT)
        if (name == reinterpret_cast<char*>(got)) found = "yes";
      SQLFreeHandle(SQL_HANDLE_ENV, env);
      return found;
    });
  };
  for (const char* name : {"DataSource_0000", "DataSource_0299"}) {
    SCOPED_TRACE(name);
    const RunResult r = runTool(fixture, {"doctor", name, "--json", "--timeout", "5"});
    const bool beyond = !findingOf(findings(r), "beyond-list").is_null();
    EXPECT_EQ(beyond, std::string(name) == "DataSource_0299") << r.out;
    EXPECT_EQ(seenBySqlDataSources(name), beyond ? "no" : "yes");
  }
}

// A lock file that another user left and this one cannot open: every write would fail.
TEST(HyvsetupDoctor, SaysWhenALockFileCannotBeOpened) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to leave a lock file that another user cannot open";
  std::string why;
  if (!stagedTool(&why)) GTEST_SKIP() << why;
  const uid_t nobody = 65534;
  Fixture fixture;
  fixture.write("user.ini", "[Sales]\n" + std::string(kDriverLine) + "Database=" + fixture.path("sales.db") +
                                "\n\n[ODBC Data Sources]\nSales=HYV ODBC Driver\n");
  ASSERT_EQ(chown(fixture.path("user.ini").c_str(), nobody, nobody), 0);
  fixture.write("user.ini.lock", "");
  ASSERT_EQ(chmod(fixture.path("user.ini.lock").c_str(), 0600), 0);
  const RunResult r = runTool(fixture, {"doctor", "Sales", "--json", "--timeout", "5"}, nobody);
  const nlohmann::json stale = findingOf(findings(r), "lock-file-stale");
  ASSERT_FALSE(stale.is_null()) << r.out << r.err;
  EXPECT_NE(evidenceOf(stale).find("owned by root"), std::string::npos) << stale.dump();
  EXPECT_EQ(r.status, 21);
}

// A file this user may not write gets no repair, only the advice; --fix leaves it alone.
TEST(HyvsetupDoctor, RepairsNoFileTheUserMayNotWrite) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the tool as a user who may read but not write the file";
  std::string why;
  if (!stagedTool(&why)) GTEST_SKIP() << why;
  const uid_t nobody = 65534;
  Fixture fixture;
  const std::string text = "\xEF\xBB\xBF[Shared]\n" + std::string(kDriverLine);
  fixture.write("sys/odbc.ini", text);
  const RunResult r = runTool(fixture, {"doctor", "Shared", "--fix", "--json", "--timeout", "5"}, nobody);
  const nlohmann::json f = findingOf(findings(r), "byte-order-mark");
  ASSERT_FALSE(f.is_null()) << r.out << r.err;
  EXPECT_TRUE(f["fix"].is_null()) << f.dump();
  EXPECT_NE(f["advice"].get<std::string>().find("you may not write it"), std::string::npos) << f.dump();
  EXPECT_EQ(r.err.find("fixing: "), std::string::npos) << r.err;
  EXPECT_EQ(fixture.read("sys/odbc.ini"), text);
  EXPECT_EQ(r.status, 21);
}

// A writer holding the profile's lock is named; the installation's environment traps.
TEST(HyvsetupDoctor, NamesTheHolderOfALockAndTheEnvironmentTraps) {
  Fixture fixture;
  fixture.write("user.ini", "[Sales]\n" + std::string(kDriverLine) + "Database=" + fixture.path("sales.db") +
                                "\n\n[ODBC Data Sources]\nSales=HYV ODBC Driver\n");
  const int lock = open(fixture.path("user.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  RunResult r = runTool(fixture, {"doctor", "Sales", "--json", "--timeout", "5"});
  const nlohmann::json held = findingOf(findings(r), "lock-held");
  ASSERT_FALSE(held.is_null()) << r.out;
  EXPECT_NE(evidenceOf(held).find("process " + std::to_string(getpid())), std::string::npos) << held.dump();
  EXPECT_EQ(r.status, 20);
  close(lock);
  r = runTool(fixture, {"doctor", "Sales", "--json", "--timeout", "5"});
  EXPECT_TRUE(findingOf(findings(r), "lock-held").is_null()) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;


  struct Trap {
    const char* variable;
    std::string value;  // "" unsets it
    const char* id;
  };
  const Trap traps[] = {
      {"ODBCINSTINI", fixture.path("sys/odbcinst.ini"), "odbcinstini-path"},
      {"ODBCSYSINI", fixture.path("sys/odbcinst.ini"), "odbcsysini-not-directory"},
      {"HOME", "", "home-unset"},
      {"SYSODBCINSTINI", "", "iodbc-without-odbcinstini"},
  };
  for (const auto& trap : traps) {
    SCOPED_TRACE(trap.id);
    Fixture broken;
    if (trap.value.empty()) broken.env().erase(trap.variable);
    else broken.env()[trap.variable] = trap.value;
    r = runTool(broken, {"doctor", "--json"});
    const nlohmann::json f = findingOf(findings(r), trap.id);
    ASSERT_FALSE(f.is_null()) << r.out;
    EXPECT_FALSE(f["advice"].get<std::string>().empty());
    EXPECT_EQ(r.status, f["severity"] == "error" ? 21 : 20) << r.out;
  }
}

// A driver that ignores the login timeout and never answers: the test is stopped a few
// seconds after the timeout, and says so.
TEST(HyvsetupDoctor, StopsAConnectionThatNeverAnswers) {
  Fixture fixture;
  fixture.addDriver("[Silent]\nDriver=" HYV_FIXTURE_SILENT_DRIVER "\n");
  fixture.write("user.ini", "[Sales]\nDriver=Silent\n\n[ODBC Data Sources]\nSales=Silent\n");
  const RunResult r = runTool(fixture, {"doctor", "Sales", "--json", "--timeout", "1"});
  const nlohmann::json f = findingOf(findings(r), "connection-timeout");
  ASSERT_FALSE(f.is_null()) << r.out << r.err;
  EXPECT_EQ(f["severity"], "error");
  EXPECT_NE(f["summary"].get<std::string>().find("within 6 s (login timeout 1 s)"), std::string::npos) << f.dump();
  EXPECT_EQ(r.status, 21);
}

// A user id without a password entry (as in containers): unixODBC then looks for
// /home/.odbc.ini unless ODBCINI says otherwise.
TEST(HyvsetupDoctor, SaysWhenTheUserHasNoPasswordEntry) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the tool under a user id without a password entry";
  std::string why;
  if (!stagedTool(&why)) GTEST_SKIP() << why;
  const uid_t unnamed = 54321;
  ASSERT_EQ(getpwuid(unnamed), nullptr);
  Fixture fixture;
  fixture.env().erase("ODBCINI");
  const RunResult r = runTool(fixture, {"doctor", "--json"}, unnamed);
  const nlohmann::json f = findingOf(findings(r), "no-password-entry");
  ASSERT_FALSE(f.is_null()) << r.out << r.err;
  EXPECT_NE(evidenceOf(f).find("resolves to /home/.odbc.ini"), std::string::npos) << f.dump();
}

// File data sources: what the tool writes, the installer reads and the driver manager
// connects through; what the installer writes, the tool adds as a data source.
TEST(HyvsetupDoctor, FileDataSourcesRoundTrip) {
  Fixture fixture;
  const std::string db = fixture.path("sales.db");
  fixture.write("user.ini", "[Sales]\n" + std::string(kDriverLine) + "Description=the sales\nDatabase=" + db + "\n");
  std::filesystem::create_directory(fixture.path("sys/ODBCDataSources"));

  // A bare name goes to the installer's file data source directory, with ".dsn".
  RunResult r = runTool(fixture, {"export", "Sales", "--file-dsn", "sales"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = fixture.path("sys/ODBCDataSources/sales.dsn");
  EXPECT_EQ(fixture.read("sys/ODBCDataSources/sales.dsn"),
            "[ODBC]\nDRIVER=HYV ODBC Driver\nDescription=the sales\nDatabase=" + db + "\n\n");
  const std::string read = inFixtureProcess(fixture, [&] {
    std::string text;
    for (const char* key : {"DRIVER", "Database"}) {
      char value[512] = {};
      WORD length = 0;
      SQLReadFileDSN(file.c_str(), "ODBC", key, value, sizeof value, &length);
      text += std::string(key) + "=" + value + ";";
    }
    return text;
  });
  EXPECT_EQ(read, "DRIVER=HYV ODBC Driver;Database=" + db + ";");

  // The driver manager connects through it.
  const std::string connected = inFixtureProcess(fixture, [&] {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string text = "FILEDSN=" + file;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                          SQL_DRIVER_NOPROMPT);
    const bool ok = SQL_SUCCEEDED(rc);
    if (ok) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return std::string(ok ? "connected" : "failed");
  });
  EXPECT_EQ(connected, "connected");
  r = runTool(fixture, {"doctor", "--file-dsn", file, "--json", "--timeout", "5"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(findingOf(findings(r), "connection").is_null()) << r.out;

  // What the installer writes, add takes, checked as any add; the command line wins.
  const std::string written = fixture.path("made.dsn");
  const std::string made = inFixtureProcess(fixture, [&] {
    bool ok = SQLWriteFileDSN(written.c_str(), "ODBC", "DRIVER", "HYV ODBC Driver") &&
              SQLWriteFileDSN(written.c_str(), "ODBC", "SRVR", "db1; with a semicolon") &&
              SQLWriteFileDSN(written.c_str(), "ODBC", "Database", "/from/the/file.db");
    return std::string(ok ? "ok" : "failed");
  });
  ASSERT_EQ(made, "ok");
  r = runTool(fixture, {"add", "Made", "--from-file-dsn", written, "DB=" + db});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(installerValue(fixture, "Made", "ServerName"), "db1; with a semicolon");
  EXPECT_EQ(installerValue(fixture, "Made", "Database"), db);
  EXPECT_EQ(installerValue(fixture, "Made", "Driver"), "HYV ODBC Driver");

  // A setting the driver does not know is refused like any add, and nothing is written.
  const std::string before = fixture.read("user.ini");
  fixture.write("bad.dsn", "[ODBC]\nDRIVER=HYV ODBC Driver\nServerNam=db1\n");
  r = runTool(fixture, {"add", "Bad", "--from-file-dsn", fixture.path("bad.dsn")});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("ServerNam"), std::string::npos) << r.err;
  EXPECT_EQ(fixture.read("user.ini"), before);
  // doctor says the same, and what is missing.
  fixture.write("nodriver.dsn", "\xEF\xBB\xBF[ODBC]\nDatabase=x\n");
  fixture.write("bypath.dsn", "[ODBC]\nDRIVER=" HYV_FIXTURE_SILENT_DRIVER "\n");
  struct {
    std::string file;
    const char* id;
  } checks[] = {{fixture.path("bad.dsn"), "file-dsn-setting"},
                {fixture.path("bypath.dsn"), "file-dsn-driver-path"},
                {fixture.path("nodriver.dsn"), "byte-order-mark"},
                {fixture.path("none.dsn"), "file-dsn-missing"}};
  for (const auto& check : checks) {
    r = runTool(fixture, {"doctor", "--file-dsn", check.file, "--json", "--timeout", "5"});
    EXPECT_FALSE(findingOf(findings(r), check.id).is_null()) << check.file << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(fixture.path("none.dsn"))) << "a check creates no file";
  // The library a file names by path is neither loaded nor connected through.
  r = runTool(fixture, {"doctor", "--file-dsn", fixture.path("bypath.dsn"), "--json", "--timeout", "1"});
  for (const char* id : {"connection", "connection-timeout", "connection-failed", "library-not-loadable"})
    EXPECT_TRUE(findingOf(findings(r), id).is_null()) << id << r.out;
}

}  // namespace
