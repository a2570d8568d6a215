// Runs the built hyvsetup program against the real unixODBC installer and the setup
// library, in a private ODBC configuration (ODBCSYSINI / ODBCINI in a temporary
// directory; see odbc_sandbox.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "odbc_sandbox.h"

namespace {

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit by itself
  std::string out, err;
};

// Runs the tool with args, stdin from /dev/null. withoutTerminal detaches the child
// from the controlling terminal (a new session), as under cron or a service. A run
// that takes longer than a minute is killed and reported with status -1.
RunResult runTool(const hyvtest::OdbcSandbox& sandbox, const std::vector<std::string>& args,
                  bool withoutTerminal = false) {
  const std::string outPath = sandbox.dir() + "/tool.out";
  const std::string errPath = sandbox.dir() + "/tool.err";
  std::vector<char*> argv{const_cast<char*>(HYVSETUP_TOOL)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (withoutTerminal) setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(126);
  }
  RunResult result;
  if (child < 0) return result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = hyvtest::readFile(outPath);
  result.err = hyvtest::readFile(errPath);
  return result;
}

const std::string* entry(const hyvtest::IniFile& ini, const std::string& section,
                         const std::string& key) {
  const hyvtest::IniSection* s = ini.find(section);
  return s ? s->find(key) : nullptr;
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
  ASSERT_NE(ini.find("Sales"), nullptr);
  EXPECT_EQ(ini.count("Sales"), 1u);
  EXPECT_EQ(*entry(ini, "Sales", "Description"), "second");
  EXPECT_EQ(*entry(ini, "Sales", "Database"), db);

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

  r = runTool(sandbox, {"--system", "remove", "Shared"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "System data source 'Shared' removed.\n");
  EXPECT_EQ(hyvtest::readIniFile(sandbox.systemIni()).find("Shared"), nullptr);
}

struct UsageCase {
  std::vector<std::string> args;
  std::string firstLine;
};

TEST(HyvsetupTool, UsageErrorsExitWithStatusTwoAndTouchNothing) {
  hyvtest::OdbcSandbox sandbox;
  const UsageCase cases[] = {
      {{}, "hyvsetup: no command given (add, configure, edit or remove)"},
      {{"list"}, "hyvsetup: unknown command 'list'"},
      {{"add"}, "hyvsetup: 'add' needs a data source name"},
      {{"add", "S", "DESC"}, "hyvsetup: 'DESC' is not of the form KEY=VALUE"},
      {{"add", "S", "=x"}, "hyvsetup: '=x' has an empty KEY"},
      {{"add", "S", "DSN=T"},
       "hyvsetup: 'DSN=T': the data source name is given after the command, not as DSN="},
  };
  for (const auto& c : cases) {
    const RunResult r = runTool(sandbox, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.firstLine + "\nTry 'hyvsetup --help'.\n");
  }
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), "");
}

TEST(HyvsetupTool, HelpAndVersion) {
  hyvtest::OdbcSandbox sandbox;
  for (const char* help : {"--help", "-h"}) {
    const RunResult r = runTool(sandbox, {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: hyvsetup ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Examples:\n  hyvsetup add "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const RunResult r = runTool(sandbox, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("hyvsetup ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

// Every stderr line of a failed request is an installer record or the generic line.
void expectFailureReport(const RunResult& r) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  size_t start = 0;
  while (start < r.err.size()) {
    const size_t end = r.err.find('\n', start);
    const std::string line = r.err.substr(start, end - start);
    EXPECT_TRUE(line.rfind("hyvsetup: installer error ", 0) == 0 ||
                line == "hyvsetup: the request failed")
        << line;
    start = end + 1;
  }
}

TEST(HyvsetupTool, RefusedNameIsReportedWithTheInstallerError) {
  hyvtest::OdbcSandbox sandbox;
  const RunResult r = runTool(sandbox, {"add", "a[b", "DESC=x"});
  expectFailureReport(r);
  EXPECT_EQ(r.err.rfind("hyvsetup: installer error ", 0), 0u) << r.err;
  EXPECT_EQ(hyvtest::readIniFile(sandbox.userIni()).sections.size(), 0u)
      << hyvtest::readFile(sandbox.userIni());
}

TEST(HyvsetupTool, UnknownDriverFails) {
  hyvtest::OdbcSandbox sandbox;
  const RunResult r = runTool(sandbox, {"--driver", "No Such Driver", "add", "S"});
  expectFailureReport(r);
  EXPECT_EQ(sandbox.user().find("S"), nullptr);
}

// Without a terminal the sheet cannot be shown: the request fails with a reason and
// the tool does not wait for input that cannot come.
TEST(HyvsetupTool, EditWithoutATerminalFailsCleanly) {
  hyvtest::OdbcSandbox sandbox;
  ASSERT_EQ(runTool(sandbox, {"add", "S", "DESC=kept"}).status, 0);
  const RunResult r = runTool(sandbox, {"edit", "S", "DESC=changed"}, /*withoutTerminal=*/true);
  expectFailureReport(r);
  EXPECT_EQ(r.err.rfind("hyvsetup: installer error ", 0), 0u) << r.err;
  EXPECT_EQ(*entry(sandbox.user(), "S", "Description"), "kept");
}

}  // namespace
