/*
 * Checks which installer the table is bound to and what its entries do when none can be found.
 * Tests change the binding in two ways: installerRebind fills the bound table anew, while
 * installerReplace puts another table in front of it for callers of installer(). Both act on state
 * shared by the whole process, so the fixture undoes them after each test.
 */
#include "kqutl16/installer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kqutl16/profile.h"
#include "private_odbc_ini_test_support.h"
#include "temp_directory_test_support.h"

namespace {

class InstallerTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The replacement is kept as a bare pointer, possibly to a table local to the test, so it must
    // be dropped before another test calls installer().
    installerReplace(nullptr);
    installerRebind(true, nullptr);
  }
};

TEST_F(InstallerTableTest, BindsTheInstallerOfTheProcess) {
  const InstallerApi& api = installerBound();
  // Equality also requires that no adapter stands in these two entries; adaptInstallerTable
  // replaces both for iODBC and for unixODBC with the configuration lock.
  EXPECT_EQ(reinterpret_cast<void*>(api.SQLGetPrivateProfileString),
            dlsym(RTLD_DEFAULT, "SQLGetPrivateProfileString"));
  EXPECT_EQ(reinterpret_cast<void*>(api.SQLWriteDSNToIni), dlsym(RTLD_DEFAULT, "SQLWriteDSNToIni"));
  EXPECT_EQ(&installer(), &api);
}

TEST_F(InstallerTableTest, MissingInstallerFailsEveryCallCleanly) {
  // Without the process search and with a soname that cannot be loaded, the entries fall back to
  // the failing stubs.
  installerRebind(false, "libdoesnotexist.so");
  const InstallerApi& api = installer();
  char out[16] = "unchanged";
  WORD nameLength = 0;
  WORD pathLength = 0;
  DWORD option = 0;
  UWORD mode = 0;
  EXPECT_FALSE(api.SQLValidDSN("x"));
  EXPECT_FALSE(api.SQLRemoveDSNFromIni("x"));
  EXPECT_FALSE(api.SQLWriteDSNToIni("x", "driver"));
  EXPECT_FALSE(api.SQLWritePrivateProfileString("x", "k", "v", "ODBC.INI"));
  // The stub returns -1 and empties the buffer, so a caller that ignores the result does not read
  // old text.
  EXPECT_EQ(api.SQLGetPrivateProfileString("x", "k", "d", out, sizeof out, "ODBC.INI"), -1);
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(api.SQLGetTranslator(nullptr, out, sizeof out, &nameLength, out, sizeof out,
                                    &pathLength, &option));
  EXPECT_EQ(api.SQLPostInstallerError(1, "message"), SQL_ERROR);
  EXPECT_FALSE(api.SQLGetConfigMode(&mode));
  // The profile reader falls back to its default.
  EXPECT_EQ(ntGetProfileString("x", "k", "fallback", out, sizeof out, "ODBC.INI", 0), 8);
  EXPECT_STREQ(out, "fallback");
}

TEST_F(InstallerTableTest, BindsUnixOdbcBySonameWithoutTheProcess) {
  installerRebind(false, nullptr);
  const InstallerApi& api = installer();
  // RTLD_NOLOAD gives a handle only if the library is loaded already, so the check proves that the
  // rebinding loaded it.
  void* library = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // SQLValidDSN can be compared directly because the adapters leave that entry alone.
  EXPECT_EQ(reinterpret_cast<void*>(api.SQLValidDSN), dlsym(library, "SQLValidDSN"));
  dlclose(library);

  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  ASSERT_TRUE(api.SQLWritePrivateProfileString("BySoname", "Key", "value", "ODBC.INI"));
  char out[32] = "";
  EXPECT_EQ(ntGetProfileString("BySoname", "Key", "", out, sizeof out, "ODBC.INI", 0), 5);
  EXPECT_STREQ(out, "value");
}

TEST_F(InstallerTableTest, SonameIsNotLookedUpInTheCurrentDirectory) {
  TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&installerRebind), &info), 0);
  std::filesystem::path probe = std::filesystem::path(info.dli_fname).parent_path() / "libkqutl16probe.so";
  std::filesystem::copy_file(probe, dir.path() + "/libcwdinstaller.so");
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // A name without a slash goes through the loader's search path, which must not include the
  // current directory.
  installerRebind(false, "libcwdinstaller.so");
  void* loaded = dlopen("libcwdinstaller.so", RTLD_NOW | RTLD_NOLOAD);
  std::filesystem::current_path(previous);
  EXPECT_EQ(loaded, nullptr) << "a library from the current directory was loaded";
  if (loaded != nullptr) dlclose(loaded);
  // Nothing was bound, so this reaches the stub that refuses every name.
  EXPECT_FALSE(installer().SQLValidDSN("x"));
}

int replacedCalls = 0;
BOOL countingValidDSN(LPCSTR) {
  ++replacedCalls;
  return 1;
}

TEST_F(InstallerTableTest, ReplacePutsATestTableInPlaceUntilRestored) {
  // A copy, so that changing one entry leaves the bound table as it was; it has to live until
  // installerReplace(nullptr).
  InstallerApi table = installerBound();
  table.SQLValidDSN = countingValidDSN;
  installerReplace(&table);
  replacedCalls = 0;
  // The brackets make the name invalid for the real installer, so success can only come from the
  // counting function.
  EXPECT_TRUE(installer().SQLValidDSN("[invalid]"));
  EXPECT_EQ(replacedCalls, 1);
  EXPECT_NE(installerBound().SQLValidDSN, countingValidDSN);
  installerReplace(nullptr);
  EXPECT_FALSE(installer().SQLValidDSN("[invalid]"));
  EXPECT_EQ(replacedCalls, 1);
}

}  // namespace
