// Runs the built hyvsetup program (HYVSETUP_TOOL) for the tool's tests in a private ODBC
// configuration (odbc_sandbox.h), and collects its exit status, stdout and stderr.
//
// Test support only; the functions are inline so that each test file of the binary can
// use them. One run at a time (the sandbox's files are shared).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <odbcinst.h>

#include "odbc_sandbox.h"
#include "staged_build.h"
#include "test_variants.h"

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit by itself
  std::string out, err;
};

struct RunOptions {
  bool withoutTerminal = false;  // a new session: no controlling terminal (cron, a service)
  uid_t asUser = 0;              // run as this user and group (0: as the caller)
  std::string input;             // standard input (empty: /dev/null)
  std::string stdoutPath;        // where stdout goes ("" for a file that is read back)
  // The copy of the build to run instead of the build tree's (for another user, who may
  // not reach the build tree; see NobodysTool), with its installer's libraries, if any.
  const hyvtest::StagedBuild* staged = nullptr;
};

// Runs the tool with args. A run that takes longer than 20 seconds is killed and
// reported with status -1.
inline RunResult runTool(const hyvtest::OdbcSandbox& sandbox, const std::vector<std::string>& args,
                         const RunOptions& options) {
  const std::string inPath = sandbox.dir() + "/tool.in";
  const std::string outPath = options.stdoutPath.empty() ? sandbox.dir() + "/tool.out" : options.stdoutPath;
  const std::string errPath = sandbox.dir() + "/tool.err";
  if (!options.input.empty()) hyvtest::writeFile(inPath, options.input);
  std::vector<char*> argv{const_cast<char*>(options.staged ? options.staged->program().c_str() : HYVSETUP_TOOL)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (options.withoutTerminal) setsid();
    const int in = open(options.input.empty() ? "/dev/null" : inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The build tree's program runs on the test variants (a test may shorten the lock
    // wait through the environment); a staged copy on its own libraries.
    if (options.staged && !options.staged->libraryPath().empty())
      setenv("LD_LIBRARY_PATH", options.staged->libraryPath().c_str(), 1);
    else if (!options.staged)
      setenv("LD_LIBRARY_PATH", hyvtest::libraryPathWithTestVariants().c_str(), 1);
    if (options.asUser != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.asUser) != 0 || setuid(options.asUser) != 0))
      _exit(124);
    execv(argv[0], argv.data());
    _exit(126);
  }
  RunResult result;
  if (child < 0) return result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
  if (options.stdoutPath.empty()) result.out = hyvtest::readFile(outPath);
  result.err = hyvtest::readFile(errPath);
  return result;
}

// The same with stdin from /dev/null; withoutTerminal and asUser as in RunOptions.
inline RunResult runTool(const hyvtest::OdbcSandbox& sandbox, const std::vector<std::string>& args,
                         bool withoutTerminal = false, uid_t asUser = 0) {
  RunOptions options;
  options.withoutTerminal = withoutTerminal;
  options.asUser = asUser;
  return runTool(sandbox, args, options);
}

// The tool as the user nobody runs it: staged where nobody can reach it (the build tree
// may sit in a directory only its owner enters), with the driver's Setup= pointing at
// the staged setup library until the object goes. why() says what stops it, for a skip.
class NobodysTool {
 public:
  static constexpr uid_t kUid = 65534;
  explicit NobodysTool(const hyvtest::OdbcSandbox& sandbox) : sandbox_(sandbox), staged_(HYVSETUP_TOOL) {
    if (geteuid() != 0) {
      why_ = "needs root to run the tool as another user";
    } else if (!staged_.error().empty()) {
      why_ = "the tool cannot be staged for another user: " + staged_.error();
    } else if (!hyvtest::othersCanReach(sandbox.dir().substr(0, sandbox.dir().rfind('/')), &why_)) {
      // (The test opens the sandbox's own directory to others itself.)
      why_ = "the test's files are out of another user's reach: " + why_;
    } else {
      rewired_ = SQLWritePrivateProfileString(hyvtest::OdbcSandbox::driverName(), "Setup",
                                              staged_.setupLibrary().c_str(), "ODBCINST.INI");
      if (!rewired_) why_ = "the driver's Setup= could not be pointed at the staged library";
    }
  }
  ~NobodysTool() {
    if (rewired_)
      SQLWritePrivateProfileString(hyvtest::OdbcSandbox::driverName(), "Setup", HYV_SETUP_LIBRARY, "ODBCINST.INI");
  }
  NobodysTool(const NobodysTool&) = delete;
  NobodysTool& operator=(const NobodysTool&) = delete;
  const std::string& why() const { return why_; }
  // Runs the tool as nobody, with options (input, stdout) as given.
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) const {
    options.asUser = kUid;
    options.staged = &staged_;
    return runTool(sandbox_, args, options);
  }
  // Runs the staged tool as the caller: while Setup= names the staged library, the
  // staged program is the one whose own setup library the installer loads (the build
  // tree's program would load a second copy beside it).
  RunResult asCaller(const std::vector<std::string>& args) const {
    RunOptions options;
    options.staged = &staged_;
    return runTool(sandbox_, args, options);
  }

 private:
  const hyvtest::OdbcSandbox& sandbox_;
  hyvtest::StagedBuild staged_;
  bool rewired_ = false;
  std::string why_;
};
