// Requests under stress: allocation failure at every point, a missing installer, and
// several processes writing the same profile at once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "installer_support.h"
#include "kqutl16/installer.h"
#include "kqutl16/ram.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::OdbcSandbox;

// Fails the 1st, 2nd, ... allocation of one request until the request succeeds. Every
// failed run must return FALSE, leave no live block, and leave the profile as before.
void failEveryAllocation(WORD request, const std::vector<std::string>& elements,
                         const std::vector<std::string>& setup) {
  OdbcSandbox sandbox;
  for (const auto& dsn : setup) ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=" + dsn, "DESC=orig"}));
  ASSERT_TRUE(SQLWritePrivateProfileString("cfg", "TranslationName", "T", "ODBC.INI"));
  std::string before = hyvtest::readFile(sandbox.userIni());
  long live = ramLiveBlocks();
  bool succeeded = false;
  long failedRuns = 0;
  for (long n = 1; n < 1000 && !succeeded; ++n) {
    ramFailNth(n);
    BOOL ok = configDataSource(request, elements);
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(ramLiveBlocks(), live) << "allocation " << n;
    if (failed) {
      ++failedRuns;
      EXPECT_FALSE(ok) << "allocation " << n;
      EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before) << "allocation " << n;
    } else {
      EXPECT_TRUE(ok);
      succeeded = true;
    }
  }
  EXPECT_TRUE(succeeded);
  // Every allocation of the request was made to fail once: the task state, the lists,
  // the parser, the names and each of the 32 values at least.
  EXPECT_GT(failedRuns, 36);
  EXPECT_NE(hyvtest::readFile(sandbox.userIni()), before);
}

TEST(AllocationFailure, SilentAdd) { failEveryAllocation(ODBC_ADD_DSN, {"DSN=new", "DESC=x"}, {"cfg"}); }
TEST(AllocationFailure, Configure) {
  failEveryAllocation(ODBC_CONFIG_DSN, {"DSN=cfg", "(old)", "DESC=changed"}, {"cfg"});
}
TEST(AllocationFailure, Remove) { failEveryAllocation(ODBC_REMOVE_DSN, {"DSN=cfg"}, {"cfg", "other"}); }

TEST(MissingInstaller, ConfigDsnFailsWithoutCrashing) {
  OdbcSandbox sandbox;
  void* library = dlopen(HYV_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using ConfigDsnFn = BOOL (*)(HWND, WORD, LPCSTR, LPCSTR);
  auto configDsn = reinterpret_cast<ConfigDsnFn>(dlsym(library, "ConfigDSN"));
  ASSERT_NE(configDsn, nullptr);
  installerRebind(false, "libhyv-no-such-installer.so.9");
  std::string list = hyvtest::attributeList({"DSN=x"});
  for (WORD request : {ODBC_ADD_DSN, ODBC_CONFIG_DSN, ODBC_REMOVE_DSN})
    EXPECT_FALSE(configDsn(nullptr, request, OdbcSandbox::driverName(), list.data())) << request;
  installerRebind(true, nullptr);
  EXPECT_TRUE(configDsn(nullptr, ODBC_ADD_DSN, OdbcSandbox::driverName(), list.data()));
  EXPECT_NE(sandbox.user().find("x"), nullptr);
  dlclose(library);
}

TEST(Concurrency, ProcessesAddingAtOnceLoseNothing) {
  OdbcSandbox sandbox;
  constexpr int kProcesses = 4, kEach = 10;
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        std::string dsn = "p" + std::to_string(p) + "n" + std::to_string(i);
        if (!configDataSource(ODBC_ADD_DSN, {"DSN=" + dsn, "DESC=" + dsn})) ++failures;
      }
      _exit(failures);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto ini = sandbox.user();
  EXPECT_EQ(ini.sections.size(), static_cast<size_t>(kProcesses * kEach));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kEach; ++i) {
      std::string dsn = "p" + std::to_string(p) + "n" + std::to_string(i);
      const auto* section = ini.find(dsn);
      ASSERT_NE(section, nullptr) << dsn;
      EXPECT_EQ(section->entries.size(), 33u) << dsn;
      ASSERT_NE(section->find("Description"), nullptr);
      EXPECT_EQ(*section->find("Description"), dsn);
    }
  }
}

}  // namespace
