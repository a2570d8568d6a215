// What the profile store guarantees to every request, through ConfigDSN: a writer
// killed at any moment loses nothing, a full disk changes nothing, concurrent writers
// keep each other's values, and a lock that cannot be had fails the request.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "installer_support.h"
#include "kqutl16/profile_store.h"
#include "request_outcome_test_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::installerErrors;
using hyvtest::OdbcSandbox;

// A data source of 32 entries behind its Driver entry, as the installer writes it.
std::string dataSource(const std::string& name, const std::string& value) {
  std::string text = "[" + name + "]\nDriver=HYV ODBC Driver\n";
  for (int k = 0; k < 32; ++k) text += "Key" + std::to_string(k) + "=" + value + "\n";
  return text + "\n";
}

std::string manyDataSources(int count) {
  std::string text = "# data sources of other programs\n";
  for (int i = 0; i < count; ++i) text += dataSource("other" + std::to_string(i), "value" + std::to_string(i));
  return text;
}

// Names in dir that a commit may leave behind.
std::vector<std::string> temporaryFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).find(".new-") != std::string::npos) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Waits (at most timeoutMs) until a file whose name holds ".new-" (a commit's temporary
// file) is created in the directory watched by the inotify descriptor. True when it was.
bool awaitTemporaryFile(int watch, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  alignas(inotify_event) char events[4096];
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd ready = {watch, POLLIN, 0};
    if (poll(&ready, 1, left) <= 0) continue;
    ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; got > 0 && at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::strstr(event->name, ".new-")) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// Runs body in a child process and returns its exit status (-1 when it did not exit).
int inChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The elements of a configure that sets the free-text settings of target to value.
std::vector<std::string> generation(const std::string& target, const std::string& value) {
  std::vector<std::string> elements = {"DSN=" + target};
  for (const char* key : {"DESC", "SRVR", "LOC", "UID", "PLU", "LLU", "ASCT", "DB"})
    elements.push_back(std::string(key) + "=" + value);
  return elements;
}

TEST(ProfileSafety, AWriterKilledAtAnyMomentLosesNothing) {
  OdbcSandbox sandbox;
  const std::string others = manyDataSources(200);
  hyvtest::writeFile(sandbox.userIni(), others);
  profileStoreRefreshInstallerCache();
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, generation("target", "g0")));
  // Kills fall within the first few requests of a writer, however long one takes here
  // (an installer that costs more per request, a loaded machine).
  long requestMicros = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
  const int latestKill = static_cast<int>(std::max(15000L, 3 * requestMicros));
  auto before = sandbox.user();
  std::mt19937 random(20261222);
  const int kKills = 60;
  int killedDuringACommit = 0;  // runs that left a temporary file: the kill fell inside a commit
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, sandbox.dir().c_str(), IN_CREATE), 0);
  for (int run = 0; run < kKills; ++run) {
    // Events of earlier runs are no sign of this one's commit.
    for (char drain[4096]; read(watch, drain, sizeof drain) > 0;) {
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Configures the target and adds new data sources until it is killed.
      for (int i = 1;; ++i) {
        configDataSource(ODBC_CONFIG_DSN, generation("target", "r" + std::to_string(run) + "g" + std::to_string(i)));
        configDataSource(ODBC_ADD_DSN, {"DSN=new" + std::to_string(run) + "x" + std::to_string(i), "DESC=added"});
      }
    }
    if (run % 2 == 0) {
      // At a random moment of the writer's first requests.
      timespec pause = {0, static_cast<long>(std::uniform_int_distribution<int>(200, latestKill)(random)) * 1000};
      nanosleep(&pause, nullptr);
    } else {
      // Inside a commit: as soon as the writer has made its temporary file.
      const bool inCommit = awaitTemporaryFile(watch, 30000);
      if (!inCommit) kill(child, SIGKILL);
      ASSERT_TRUE(inCommit) << "the writer made no temporary file within 30 s";
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    if (!temporaryFiles(sandbox.dir()).empty()) ++killedDuringACommit;
    auto ini = sandbox.user();
    SCOPED_TRACE("kill " + std::to_string(run));
    for (const auto& section : before.sections) {
      if (section.name == "target") continue;
      const auto* now = ini.find(section.name);
      ASSERT_NE(now, nullptr) << section.name;
      EXPECT_EQ(now->entries, section.entries) << section.name;
    }
    // The target is wholly of one generation; every added data source is whole.
    const auto* target = ini.find("target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->entries.size(), 33u);
    const std::string* generationSeen = target->find("Description");
    ASSERT_NE(generationSeen, nullptr);
    for (const char* key : {"ServerName", "Location", "LogonID", "PartnerLUAlias", "LocalLUAlias",
                            "AddStringToCreateTable", "Database"})
      EXPECT_EQ(*target->find(key), *generationSeen) << key;
    for (const auto& section : ini.sections) {
      if (section.name.rfind("new", 0) == 0) {
        EXPECT_EQ(section.entries.size(), 33u) << section.name;
      }
    }
  }
  close(watch);
  EXPECT_GT(killedDuringACommit, 0);
  // A temporary file of a killed writer goes with the next commit.
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, generation("target", "last")));
  EXPECT_EQ(temporaryFiles(sandbox.dir()), std::vector<std::string>{});
}

// The request fails with an installer error that names the file and the reason, and
// the file stays byte for byte as it was.
void expectRefusedByFullDisk(const std::string& ini, const std::function<void()>& limit, const char* reason) {
  const std::string before = hyvtest::readFile(ini);
  std::string expected = "Cannot write " + ini + ": " + reason + "; the file was left unchanged";
  int status = inChild([&] {
    limit();
    if (configDataSource(ODBC_ADD_DSN, {"DSN=big", "DESC=" + std::string(200, 'd')})) return 1;
    auto errors = installerErrors();
    if (errors.empty() || errors[0].code != ODBC_ERROR_WRITING_SYSINFO_FAILED) return 2;
    return errors[0].message == expected ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "1: reported success, 2: no or another error, 3: another message than: " << expected;
  EXPECT_EQ(hyvtest::readFile(ini), before);
  size_t slash = ini.rfind('/');
  EXPECT_EQ(temporaryFiles(ini.substr(0, slash)), std::vector<std::string>{});
}

TEST(ProfileSafety, AFileSizeLimitChangesNothing) {
  // The limit falls inside the data source being written, and inside the other data
  // sources (where the installer would cut the file itself).
  for (double share : {1.0, 0.5}) {
    OdbcSandbox sandbox;
    hyvtest::writeFile(sandbox.userIni(), manyDataSources(20));
    profileStoreRefreshInstallerCache();
    std::string real = realPath(sandbox.userIni());
    off_t size = static_cast<off_t>(hyvtest::readFile(real).size());
    // SIGXFSZ as programs normally run (its default ends the process) and ignored.
    for (auto disposition : {SIG_DFL, SIG_IGN}) {
      expectRefusedByFullDisk(real, [&] {
        signal(SIGXFSZ, disposition);
        rlimit limit = {static_cast<rlim_t>(static_cast<double>(size) * share) + 40, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
      }, "File too large");
    }
  }
}

// Only a regular file is a profile: a FIFO, a device or a directory in its place is
// refused before any lock file is made beside it; a dangling symbolic link gets its
// target made, and stays a link.
TEST(ProfileSafety, OnlyARegularFileIsWritten) {
  OdbcSandbox sandbox;
  const std::string place = sandbox.dir() + "/kind.ini";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string realPath;  // "" for a dangling link, whose target must be written
  };
  const Case cases[] = {
      {"a FIFO", [&] { mkfifo(place.c_str(), 0600); }, place},
      {"a directory", [&] { mkdir(place.c_str(), 0700); }, place},
      {"a link to a device", [&] { symlink("/dev/null", place.c_str()); }, "/dev/null"},
      {"a dangling link", [&] { symlink("target.ini", place.c_str()); }, ""},
  };
  const bool devLockBefore = access("/dev/null.lock", F_OK) == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    setenv("ODBCINI", place.c_str(), 1);
    // A child, so that a request that blocked on a FIFO would show as a failure.
    int status = inChild([&] {
      alarm(20);
      BOOL done = configDataSource(ODBC_ADD_DSN, {"DSN=kind", "DESC=x"});
      if (c.realPath.empty()) return done ? 0 : 1;
      if (done) return 1;
      auto errors = installerErrors();
      // (Where the installer holds its configuration lock, the mode cannot be told then
      // either, and the message says so first.)
      const std::string said = c.realPath + " is not a regular file";
      if (errors.empty() || errors[0].message.size() < said.size() ||
          errors[0].message.compare(errors[0].message.size() - said.size(), said.size(), said) != 0) {
        std::fprintf(stderr, "message: %s\n", errors.empty() ? "(none)" : errors[0].message.c_str());
        return 2;
      }
      return 0;
    });
    EXPECT_EQ(status, 0) << "1: wrong result, 2: no or another error";
    EXPECT_NE(access((place + ".lock").c_str(), F_OK), 0);
    struct stat link;
    ASSERT_EQ(lstat(place.c_str(), &link), 0);
    if (c.realPath.empty()) {
      EXPECT_TRUE(S_ISLNK(link.st_mode));
      hyvtest::IniFile target = hyvtest::readIniFile(sandbox.dir() + "/target.ini");
      EXPECT_NE(target.find("kind"), nullptr);
    }
    if (S_ISDIR(link.st_mode)) rmdir(place.c_str()); else unlink(place.c_str());
  }
  EXPECT_EQ(access("/dev/null.lock", F_OK) == 0, devLockBefore) << "a lock file beside a device";
  setenv("ODBCINI", sandbox.userIni().c_str(), 1);
}

TEST(ProfileSafety, AFullDiskChangesNothing) {
  OdbcSandbox sandbox;
  std::string mountPoint = sandbox.dir() + "/small";
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  std::string ini = mountPoint + "/odbc.ini";
  // Leave less room than the new file needs beside the old one.
  hyvtest::writeFile(ini, manyDataSources(60).substr(0, 36 * 1024) + "\n");
  hyvtest::writeFile(mountPoint + "/filler", std::string(20 * 1024, 'f'));
  setenv("ODBCINI", ini.c_str(), 1);
  profileStoreRefreshInstallerCache();
  expectRefusedByFullDisk(ini, [] {}, "No space left on device");
  setenv("ODBCINI", sandbox.userIni().c_str(), 1);
  umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(ProfileSafety, ConcurrentConfiguresKeepEveryKeywordsLastValue) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=shared"}));
  // Half of the writers reach the file by another path.
  std::string link = sandbox.dir() + "/link.ini";
  ASSERT_EQ(symlink(sandbox.userIni().c_str(), link.c_str()), 0);
  const char* keywords[] = {"DESC", "SRVR", "LOC", "UID", "PLU", "LLU", "ASCT", "DB"};
  constexpr int kProcesses = 8, kEach = 20;
  EXPECT_EQ(hyvtest::inProcessesAtOnce(kProcesses, [&](int p) {
              if (p % 2) setenv("ODBCINI", link.c_str(), 1);
              int failures = 0;
              for (int i = 0; i < kEach; ++i) {
                std::string value = "p" + std::to_string(p) + "-" + std::to_string(i);
                if (!configDataSource(ODBC_CONFIG_DSN, {"DSN=shared", std::string(keywords[p]) + "=" + value}))
                  ++failures;
              }
              return failures;
            }),
            0);
  const char* keys[] = {"Description", "ServerName", "Location", "LogonID", "PartnerLUAlias", "LocalLUAlias",
                        "AddStringToCreateTable", "Database"};
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_EQ(hyvtest::entry(sandbox, "shared", keys[p]), "p" + std::to_string(p) + "-" + std::to_string(kEach - 1));
}

// unixODBC's own tool, of the installer under test: the one built beside its library,
// else the system's.
std::string odbcinstTool() {
  if (const char* library = getenv("HYV_EXPECT_ODBCINST"); library && *library) {
    std::string dir(library);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/bin/odbcinst";
  }
  return "/usr/bin/odbcinst";
}

// What became of one race between `odbcinst -i -s` (which rewrites the file in place,
// without a lock, once per entry) and one configure of ours.
struct RaceCounts {
  int races = 0;
  int destroyed = 0;        // another data source lost or changed
  int theirsLost = 0;       // odbcinst's new data source missing or cut, ours in the file
  int oursLostByStale = 0;  // our value overwritten by odbcinst's stale copy (out of our reach)
};

// Races odbcinst against configures of ours `races` times; the count comes from
// HYV_ODBCINST_RACES when set (the measuring script runs a thousand).
RaceCounts raceOdbcinst(OdbcSandbox& sandbox, int races) {
  RaceCounts counts;
  const std::string tool = odbcinstTool();
  const std::string others = manyDataSources(40) + dataSource("target", "start");
  hyvtest::writeFile(sandbox.userIni(), others);
  profileStoreRefreshInstallerCache();
  const auto before = sandbox.user();
  std::string templateFile = sandbox.dir() + "/template.ini";
  std::mt19937 random(20261225);
  for (int race = 0; race < races; ++race) {
    std::string theirs = "theirs" + std::to_string(race);
    hyvtest::writeFile(templateFile, "[" + theirs + "]\nDriver=HYV ODBC Driver\nDescription=from odbcinst\n"
                                     "Server=db1\nPort=5179\n");
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(tool.c_str(), tool.c_str(), "-i", "-s", "-h", "-f", templateFile.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Our request starts somewhere within the tool's run (a few milliseconds).
    timespec pause = {0, std::uniform_int_distribution<long>(0, 4000)(random) * 1000};
    nanosleep(&pause, nullptr);
    std::string ours = "ours" + std::to_string(race);
    bool done = configDataSource(ODBC_CONFIG_DSN, {"DSN=target", "DESC=" + ours});
    int status = 0;
    waitpid(child, &status, 0);
    ++counts.races;
    auto ini = sandbox.user();
    bool whole = true;
    for (const auto& section : before.sections) {
      if (section.name == "target") continue;
      const auto* now = ini.find(section.name);
      if (!now || now->entries != section.entries) whole = false;
    }
    const auto* target = ini.find("target");
    if (!whole || !target || target->entries.size() < 33) {
      ++counts.destroyed;
      hyvtest::writeFile(sandbox.userIni(), others);  // the next race starts whole again
      continue;
    }
    const auto* added = ini.find(theirs);
    const std::string* description = target ? target->find("Description") : nullptr;
    bool oursThere = description && *description == ours;
    bool theirsWhole = added && added->entries.size() == 4;
    bool toolSucceeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (toolSucceeded && !theirsWhole && oursThere) ++counts.theirsLost;
    if (done && !oursThere) ++counts.oursLostByStale;
    // The next race starts from our value (odbcinst may have written a stale one back).
    if (!oursThere) configDataSource(ODBC_CONFIG_DSN, {"DSN=target", "DESC=" + ours});
  }
  return counts;
}

TEST(ProfileSafety, AWriterThatDoesNotLockNeverLosesAFileOrAChangeToUs) {
  if (access(odbcinstTool().c_str(), X_OK) != 0) GTEST_SKIP() << odbcinstTool() << " is not installed";
  OdbcSandbox sandbox;
  int races = 30;
  if (const char* count = getenv("HYV_ODBCINST_RACES"); count && std::atoi(count) > 0) races = std::atoi(count);
  RaceCounts counts = raceOdbcinst(sandbox, races);
  std::printf("odbcinst races: %d, destroyed files: %d, odbcinst's updates lost by a commit of ours: %d, "
              "our updates lost to odbcinst's stale copy: %d\n",
              counts.races, counts.destroyed, counts.theirsLost, counts.oursLostByStale);
  EXPECT_EQ(counts.destroyed, 0);
  EXPECT_EQ(counts.theirsLost, 0);
}

// ConfigDSN of the setup library called directly, as a child that may have dropped
// its privileges can (it cannot read the test's odbcinst.ini).
using ConfigDsnFn = BOOL (*)(HWND, WORD, LPCSTR, LPCSTR);
ConfigDsnFn configDsn() {
  static void* library = dlopen(HYV_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<ConfigDsnFn>(dlsym(library, "ConfigDSN")) : nullptr;
}

constexpr uid_t kNobody = 65534;

// A lock file that cannot be opened fails the request, which writes nothing. Some cases
// are met by another user (nobody), which takes root to become.
struct LockFileCase {
  const char* what;
  bool asOtherUser;
  std::function<void(const std::string& dir, const std::string& lock)> prepare;
  const char* reason;
};

const LockFileCase kLockFileCases[] = {
    {"a symbolic link", false, [](const std::string& dir, const std::string& lock) {
       hyvtest::writeFile(dir + "/elsewhere", "");
       symlink((dir + "/elsewhere").c_str(), lock.c_str());
     }, "is a symbolic link"},
    {"a directory", false, [](const std::string&, const std::string& lock) { mkdir(lock.c_str(), 0777); },
     "is a directory"},
    {"mode 000", true, [](const std::string&, const std::string& lock) {
       hyvtest::writeFile(lock, "");
       chmod(lock.c_str(), 0);
     }, "cannot be opened for writing (Permission denied)"},
    {"0600 of another user", true, [](const std::string&, const std::string& lock) {
       hyvtest::writeFile(lock, "");
       chmod(lock.c_str(), 0600);
     }, "cannot be opened for writing (Permission denied)"},
    {"in a directory the user cannot write", true, [](const std::string& dir, const std::string&) {
       chmod(dir.c_str(), 0755);
     }, "cannot be opened for writing (Permission denied)"},
};

void expectLockFileRefused(const LockFileCase& c) {
  SCOPED_TRACE(c.what);
  OdbcSandbox sandbox;
  ASSERT_EQ(chmod(sandbox.dir().c_str(), 0711), 0);  // the other user may pass
  std::string dir = sandbox.dir() + "/profile";
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string ini = dir + "/odbc.ini";
  const std::string before = dataSource("existing", "v");
  hyvtest::writeFile(ini, before);
  chmod(ini.c_str(), 0666);
  c.prepare(dir, ini + ".lock");
  std::string expected = "Cannot lock " + ini + ": its lock file " + ini + ".lock " + c.reason;
  int status = inChild([&] {
    setenv("ODBCINI", ini.c_str(), 1);
    if (c.asOtherUser && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 4;
    std::string list = hyvtest::attributeList({"DSN=existing", "DESC=changed"});
    if (configDsn()(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), list.data())) return 1;
    auto errors = installerErrors();
    if (errors.empty() || errors[0].code != ODBC_ERROR_REQUEST_FAILED) return 2;
    // A lock that cannot be had is a file problem, not a busy lock.
    if (hyvtest::lastRequestResult().outcome != hyvRequestFileError) return 5;
    if (errors[0].message == expected) return 0;
    std::fprintf(stderr, "message: %s\n", errors[0].message.c_str());
    return 3;
  });
  EXPECT_EQ(status, 0) << "1: reported success, 2: no or another error, 3: another message than: " << expected
                       << ", 4: could not become the other user, 5: the outcome code is no file problem";
  EXPECT_EQ(hyvtest::readFile(ini), before);
}

TEST(ProfileSafety, ALockFileThatCannotBeOpenedFailsTheRequestAndWritesNothing) {
  ASSERT_NE(configDsn(), nullptr);
  for (const LockFileCase& c : kLockFileCases)
    if (!c.asOtherUser) expectLockFileRefused(c);
}

TEST(ProfileSafety, ALockFileAnotherUserCannotOpenFailsTheirRequestAndWritesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the request as another user";
  ASSERT_NE(configDsn(), nullptr);
  for (const LockFileCase& c : kLockFileCases)
    if (c.asOtherUser) expectLockFileRefused(c);
}

// Accounts for the permission cases: plain numeric ids, which the kernel checks as any
// other (no account database is needed). alice owns the profiles and is in staff; bob
// is in staff; carol and mallory are not.
struct Account {
  const char* name;
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};
constexpr gid_t kStaff = 42500;
const Account kAlice{"alice", 42501, kStaff, {kStaff}};
const Account kBob{"bob", 42502, 42502, {42502, kStaff}};
const Account kCarol{"carol", 42503, 42503, {42503}};
const Account kMallory{"mallory", 42504, 42504, {42504}};
const Account kRoot{"root", 0, 0, {0}};

int asAccount(const Account& who, const std::function<int()>& body) {
  return inChild([&] {
    if (setgroups(who.groups.size(), who.groups.data()) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
      return 100;
    return body();
  });
}

// What each account may do with path: "alice:rw bob:r- ...".
std::string rights(const std::string& path) {
  std::string all;
  for (const Account* who : {&kAlice, &kBob, &kCarol, &kMallory}) {
    int mask = asAccount(*who, [&] {
      return (access(path.c_str(), R_OK) == 0 ? 1 : 0) | (access(path.c_str(), W_OK) == 0 ? 2 : 0);
    });
    all += std::string(who->name) + ":" + (mask & 1 ? "r" : "-") + (mask & 2 ? "w" : "-") + " ";
  }
  return all;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

// After a write every account may do with the profile exactly what it could before, no
// more and no less; the owner and the group stay; a profile the writer may not write with
// its own rights is refused.
TEST(ProfileSafety, AWriteTakesNoRightAwayAndGivesNone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  if (shell("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "setfacl (package acl) is not installed";
  ASSERT_NE(configDsn(), nullptr);
  struct Case {
    const char* what;
    const Account* writer;
    mode_t mode;
    gid_t group;
    const char* profileAcl;    // setfacl -m on the profile, or null
    const char* directoryAcl;  // setfacl -d -m on the directory, or null
    bool refused;              // "... is write-protected"
  };
  const Case cases[] = {
      {"group member through the mode", &kBob, 0664, kStaff, nullptr, nullptr, false},
      {"the owner of a group-shared file", &kAlice, 0664, kStaff, nullptr, nullptr, false},
      {"group member through an ACL", &kBob, 0640, kAlice.uid, "g:42500:rw", nullptr, false},
      {"a reader through an ACL", &kCarol, 0600, kAlice.uid, "u:42503:r", nullptr, true},
      {"the owner of a read-only file", &kAlice, 0444, kStaff, nullptr, nullptr, true},
      {"a directory default ACL, a profile without", &kAlice, 0640, kStaff, nullptr, "u:42504:rw", false},
      {"root", &kRoot, 0660, kStaff, "u:42503:r", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OdbcSandbox sandbox;
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0711), 0);
    std::string dir = sandbox.dir() + "/shared";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    if (c.directoryAcl) {
      ASSERT_EQ(shell("setfacl -d -m " + std::string(c.directoryAcl) + " " + dir), 0);
    }
    std::string ini = dir + "/odbc.ini";
    const std::string before = dataSource("existing", "v");
    hyvtest::writeFile(ini, before);
    ASSERT_EQ(chown(ini.c_str(), kAlice.uid, c.group), 0);
    ASSERT_EQ(chmod(ini.c_str(), c.mode), 0);
    if (c.profileAcl) {
      ASSERT_EQ(shell("setfacl -m " + std::string(c.profileAcl) + " " + ini), 0);
    }
    struct stat set;  // an ACL puts its mask into the group's bits
    ASSERT_EQ(stat(ini.c_str(), &set), 0);
    const std::string rightsBefore = rights(ini);
    int status = asAccount(*c.writer, [&] {
      setenv("ODBCINI", ini.c_str(), 1);
      // A user request: in the mode that covers both files, a user file that cannot be
      // opened for writing sends the write to the system file.
      SQLSetConfigMode(ODBC_USER_DSN);
      std::string list = hyvtest::attributeList({"DSN=existing", "DESC=changed"});
      BOOL done = configDsn()(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), list.data());
      if (!c.refused) return done ? 0 : 1;
      auto errors = installerErrors();
      if (!done && !errors.empty() && errors[0].message == ini + " is write-protected; the file was left unchanged")
        return 0;
      std::fprintf(stderr, "message: %s\n", errors.empty() ? "(none)" : errors[0].message.c_str());
      return 2;
    });
    EXPECT_EQ(status, 0) << "1: the write failed, 2: not refused as write-protected";
    EXPECT_EQ(rights(ini), rightsBefore);
    struct stat after;
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kAlice.uid);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, set.st_mode & 07777);
    const std::string now = hyvtest::readFile(ini);
    if (c.refused) EXPECT_EQ(now, before);
    else EXPECT_NE(now.find("Description=changed"), std::string::npos);
    EXPECT_NE(access((ini + ".journal").c_str(), F_OK), 0) << "a journal left behind";
  }
}

// A group member's writes go in place through the journal: killed at any moment, the
// next request puts the file back whole, and the file stays its owner's.
TEST(ProfileSafety, AnInPlaceWriterKilledAtAnyMomentLosesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  ASSERT_NE(configDsn(), nullptr);
  OdbcSandbox sandbox;
  ASSERT_EQ(chmod(sandbox.dir().c_str(), 0711), 0);
  std::string dir = sandbox.dir() + "/shared";
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string ini = dir + "/odbc.ini";
  hyvtest::writeFile(ini, manyDataSources(100) + dataSource("target", "start"));
  ASSERT_EQ(chown(ini.c_str(), kAlice.uid, kStaff), 0);
  ASSERT_EQ(chmod(ini.c_str(), 0664), 0);
  const auto before = hyvtest::readIniFile(ini);
  auto configure = [&](const std::string& value) {
    setenv("ODBCINI", ini.c_str(), 1);
    SQLSetConfigMode(ODBC_USER_DSN);
    std::string list = hyvtest::attributeList(generation("target", value));
    return configDsn()(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), list.data()) ? 0 : 1;
  };
  std::mt19937 random(20261226);
  int journalsLeft = 0;
  for (int run = 0; run < 40; ++run) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgroups(kBob.groups.size(), kBob.groups.data()) != 0 || setgid(kBob.gid) != 0 || setuid(kBob.uid) != 0)
        _exit(100);
      for (int i = 0;; ++i) configure("r" + std::to_string(run) + "g" + std::to_string(i));
    }
    timespec pause = {0, std::uniform_int_distribution<long>(200, 30000)(random) * 1000};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (access((ini + ".journal").c_str(), F_OK) == 0) ++journalsLeft;
    // The next request (bob's again) puts back what an interrupted rewrite left.
    ASSERT_EQ(asAccount(kBob, [&] { return configure("after" + std::to_string(run)); }), 0) << run;
    SCOPED_TRACE("kill " + std::to_string(run));
    const auto now = hyvtest::readIniFile(ini);
    for (const auto& section : before.sections) {
      if (section.name == "target") continue;
      const auto* found = now.find(section.name);
      ASSERT_NE(found, nullptr) << section.name;
      EXPECT_EQ(found->entries, section.entries) << section.name;
    }
    ASSERT_NE(now.find("target"), nullptr);
    EXPECT_EQ(*now.find("target")->find("Description"), "after" + std::to_string(run));
    struct stat after;
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kAlice.uid);
    EXPECT_EQ(after.st_gid, kStaff);
    EXPECT_NE(access((ini + ".journal").c_str(), F_OK), 0);
  }
  std::printf("kills that left a journal behind: %d of 40\n", journalsLeft);
}

// A lock file that another user linked to a file of hers is never given the profile's
// mode or ACL, also by root; the lock file made for a group-shared profile lets the
// group lock it.
TEST(ProfileSafety, ALockFileIsNeverChangedUnlessItIsTheLockFilesOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  if (shell("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "setfacl (package acl) is not installed";
  ASSERT_NE(configDsn(), nullptr);
  OdbcSandbox sandbox;
  ASSERT_EQ(chmod(sandbox.dir().c_str(), 0711), 0);
  std::string dir = sandbox.dir() + "/sticky";
  ASSERT_EQ(mkdir(dir.c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  std::string ini = dir + "/odbc.ini";
  hyvtest::writeFile(ini, dataSource("existing", "v"));
  ASSERT_EQ(chmod(ini.c_str(), 0600), 0);
  ASSERT_EQ(shell("setfacl -m u:42503:rw " + ini), 0);
  // mallory's own file, linked as the lock file.
  std::string hers = dir + "/mallorys-notes";
  ASSERT_EQ(asAccount(kMallory, [&] {
              int fd = open(hers.c_str(), O_CREAT | O_WRONLY, 0660);
              if (fd < 0) return 1;
              close(fd);
              return chmod(hers.c_str(), 0660) == 0 && link(hers.c_str(), (ini + ".lock").c_str()) == 0 ? 0 : 2;
            }),
            0);
  int status = inChild([&] {
    setenv("ODBCINI", ini.c_str(), 1);
    std::string list = hyvtest::attributeList({"DSN=existing", "DESC=changed"});
    return configDsn()(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), list.data()) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  struct stat after;
  ASSERT_EQ(stat(hers.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(after.st_uid, kMallory.uid);
  EXPECT_EQ(getxattr(hers.c_str(), "system.posix_acl_access", nullptr, 0), -1) << "her file got an ACL";
  EXPECT_EQ(hyvtest::readFile(hers), "") << "her file's content changed";

  // A group-shared profile: its lock file is staff's and group-writable, so that alice
  // and bob can lock it after each other.
  std::string shared = sandbox.dir() + "/group";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  std::string groupIni = shared + "/odbc.ini";
  hyvtest::writeFile(groupIni, dataSource("existing", "v"));
  ASSERT_EQ(chown(groupIni.c_str(), kAlice.uid, kStaff), 0);
  ASSERT_EQ(chmod(groupIni.c_str(), 0664), 0);
  // A lock file alice made before without the group: her request gives it the group.
  hyvtest::writeFile(groupIni + ".lock", "");
  ASSERT_EQ(chown((groupIni + ".lock").c_str(), kAlice.uid, 42501), 0);
  ASSERT_EQ(chmod((groupIni + ".lock").c_str(), 0600), 0);
  for (const Account* writer : {&kAlice, &kBob, &kAlice, &kBob}) {
    EXPECT_EQ(asAccount(*writer, [&] {
                setenv("ODBCINI", groupIni.c_str(), 1);
                std::string list = hyvtest::attributeList({"DSN=existing", std::string("UID=") + writer->name});
                return configDsn()(nullptr, ODBC_CONFIG_DSN, OdbcSandbox::driverName(), list.data()) ? 0 : 1;
              }),
              0)
        << writer->name;
  }
  struct stat lock;
  ASSERT_EQ(stat((groupIni + ".lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_gid, kStaff);
  EXPECT_NE(lock.st_mode & S_IWGRP, 0u);
}

TEST(ProfileSafety, AHeldLockFailsTheRequestAfterTheBoundedWait) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=held"}));
  const std::string before = hyvtest::readFile(sandbox.userIni());
  std::string real = realPath(sandbox.userIni());
  int holder = open((real + ".lock").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  profileStoreSetLockWait(300);
  // Also where the installer cannot name its file: its own functions run locked or not at all.
  for (bool installerPath : {false, true}) {
    std::optional<hyvtest::InstallerPathScope> scope;
    if (installerPath) scope.emplace();
    for (WORD request : {ODBC_ADD_DSN, ODBC_CONFIG_DSN, ODBC_REMOVE_DSN}) {
      EXPECT_FALSE(configDataSource(request, {"DSN=held", "DESC=changed"})) << request;
      auto errors = installerErrors();
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors[0].message, "Cannot lock " + real + ": another program is changing it (waited 0.3 s)");
      // A program tells the busy lock, worth a retry, by the library's code.
      EXPECT_EQ(hyvtest::lastRequestResult().outcome, hyvRequestLockBusy) << request;
    }
  }
  profileStoreSetLockWait(-1);
  close(holder);
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before);
  const uint64_t requests = hyvtest::lastRequestResult().number;
  EXPECT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=held", "DESC=changed"}));
  EXPECT_EQ(hyvtest::lastRequestResult().number, requests + 1);
  EXPECT_EQ(hyvtest::lastRequestResult().outcome, hyvRequestSucceeded);
}

}  // namespace
