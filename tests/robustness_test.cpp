// Requests under stress: allocation failure at every point, a missing installer, and
// several processes writing the same profile at once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "installer_support.h"
#include "kqutl16/installer.h"
#include "kqutl16/ram.h"

// The C++ allocations of the whole process go through these while the test arms them:
// the n-th one counted from arming throws std::bad_alloc, as a failing allocator does.
namespace {
std::atomic<long> newCountdown{0};
std::atomic<bool> newFailed{false};
}  // namespace

// Our operator new takes its blocks from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  long remaining = newCountdown.load();
  while (remaining > 0 && !newCountdown.compare_exchange_weak(remaining, remaining - 1)) {
  }
  if (remaining == 1) {
    newFailed = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }

namespace {

using hyvtest::configDataSource;
using hyvtest::OdbcSandbox;

// Fails the 1st, 2nd, ... allocation of one request until the request succeeds. Every
// failed run must return FALSE with an installer error, leave no live block, and leave
// the profile as before.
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
      EXPECT_FALSE(hyvtest::installerErrors().empty()) << "a FALSE without an installer error, allocation " << n;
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

// The same with the C++ allocations of our libraries: a std::bad_alloc must never
// cross into the installer (it would abort the host program). A failed allocation may
// also be absorbed (the resource file is optional for a silent request): then the
// request must have done exactly what it does without failures.
void failEveryCxxAllocation(WORD request, const std::vector<std::string>& elements,
                            const std::vector<std::string>& setup) {
  std::string list = hyvtest::attributeList(elements);
  std::string before, after;
  {
    OdbcSandbox reference;
    for (const auto& dsn : setup) ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=" + dsn, "DESC=orig"}));
    before = hyvtest::readFile(reference.userIni());
    ASSERT_TRUE(SQLConfigDataSource(nullptr, request, OdbcSandbox::driverName(), list.data()));
    after = hyvtest::readFile(reference.userIni());
    ASSERT_NE(after, before);
  }
  OdbcSandbox sandbox;
  long live = ramLiveBlocks();
  long failedRuns = 0;
  bool succeeded = false;
  for (long n = 1; n < 1000 && !succeeded; ++n) {
    hyvtest::writeFile(sandbox.userIni(), before);
    newFailed = false;
    newCountdown = n;
    BOOL ok = SQLConfigDataSource(nullptr, request, OdbcSandbox::driverName(), list.data());
    newCountdown = 0;
    EXPECT_EQ(ramLiveBlocks(), live) << "allocation " << n;
    EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), ok ? after : before) << "allocation " << n;
    if (!newFailed) {
      EXPECT_TRUE(ok);
      succeeded = true;
    } else {
      ++failedRuns;
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failedRuns, 0);
}

TEST(CxxAllocationFailure, SilentAdd) { failEveryCxxAllocation(ODBC_ADD_DSN, {"DSN=new", "DESC=x"}, {"cfg"}); }
TEST(CxxAllocationFailure, Configure) {
  failEveryCxxAllocation(ODBC_CONFIG_DSN, {"DSN=cfg", "DESC=changed"}, {"cfg"});
}
TEST(CxxAllocationFailure, Remove) { failEveryCxxAllocation(ODBC_REMOVE_DSN, {"DSN=cfg"}, {"cfg", "other"}); }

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
  EXPECT_EQ(hyvtest::inProcessesAtOnce(kProcesses, [&](int p) {
              int failures = 0;
              for (int i = 0; i < kEach; ++i) {
                std::string dsn = "p" + std::to_string(p) + "n" + std::to_string(i);
                if (!configDataSource(ODBC_ADD_DSN, {"DSN=" + dsn, "DESC=" + dsn})) ++failures;
              }
              return failures;
            }),
            0);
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
