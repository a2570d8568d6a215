// The installer a test binary runs against, when the suite runs against an installer
// built from source (tests/installer_variant_run.sh puts it first on LD_LIBRARY_PATH and
// names its libodbcinst in HYV_EXPECT_ODBCINST). Before the first test this environment
// checks that the process really uses that library, so that a run which fell back to the
// system's installer cannot pass for a run against the other one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string realPath(const char* path) {
  char resolved[PATH_MAX];
  return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

// The file of the libodbcinst that the process uses (or would load by its soname).
std::string loadedInstaller() {
  void* symbol = dlsym(RTLD_DEFAULT, "SQLConfigDataSource");
  if (!symbol) {
    void* library = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
    symbol = library ? dlsym(library, "SQLConfigDataSource") : nullptr;
  }
  Dl_info info{};
  if (!symbol || dladdr(symbol, &info) == 0) return "";
  return realPath(info.dli_fname);
}

class InstallerUnderTest : public testing::Environment {
 public:
  void SetUp() override {
    const char* expected = getenv("HYV_EXPECT_ODBCINST");
    if (!expected || !*expected) return;
    std::string loaded = loadedInstaller();
    if (loaded == realPath(expected)) return;
    // Not a test failure that could be read as a skip: the whole run fails.
    std::fprintf(stderr, "the process uses the installer %s, not the one under test, %s\n",
                 loaded.empty() ? "(none)" : loaded.c_str(), expected);
    std::_Exit(1);
  }
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new InstallerUnderTest);

}  // namespace

// Referenced by the sandbox, so that every test binary that uses it links this check.
const void* hyvInstallerUnderTestCheck() { return registered; }
