#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kqutl16/files.h"
#include "temp_directory_test_support.h"
#include "winui/windows.h"

namespace {

namespace fs = std::filesystem;

// Copies the test probe library into directory under the name "libprobe.so", whose
// resource file is "probeR.rsc"; returns the copy's path.
std::string copyProbeModule(const fs::path& directory) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&bosLoadResourceDLL), &info) == 0) return "";
  fs::path probe = fs::path(info.dli_fname).parent_path() / "libkqutl16probe.so";
  fs::path copy = directory / "libprobe.so";
  fs::copy_file(probe, copy);
  return copy.string();
}

std::string loadString(HINSTANCE resources, UINT id) {
  char text[64] = "";
  LoadStringA(resources, id, text, sizeof text);
  return text;
}

// A module file of our own in a temporary directory.
class ResourceDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(moduleDir_.path().empty());
    modulePath_ = copyProbeModule(moduleDir_.path());
    module_ = LoadLibraryA(modulePath_.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  TempDirectory moduleDir_;
  std::string modulePath_;
  HINSTANCE module_ = nullptr;
};

TEST_F(ResourceDllTest, LoadsTheResourceFileBesideTheModule) {
  moduleDir_.file("probeR.rsc", "STRING 20161 \"General\"\n");
  HINSTANCE resources = nullptr;
  DWORD cookie = 0;
  ASSERT_EQ(bosLoadResourceDLL(module_, 1, &resources, &cookie), 0u);
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(loadString(resources, 20161), "General");

  EXPECT_EQ(bosFreeResourceDLL(&resources, &cookie), 0u);
  EXPECT_EQ(resources, nullptr);
  EXPECT_EQ(cookie, 0u);
}

TEST_F(ResourceDllTest, MalformedFileIsReportedWithItsLineAndTreatedAsMissing) {
  std::string path = moduleDir_.file("probeR.rsc", "# strings\nSTRING 20161 \"General\"\nSTRING x \"bad\"\n");
  HINSTANCE resources = reinterpret_cast<HINSTANCE>(0x1);
  DWORD cookie = 5;
  testing::internal::CaptureStderr();
  WvStatus status = bosLoadResourceDLL(module_, 1, &resources, &cookie);
  std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(resources, nullptr);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(reported.rfind(path + ":3: ", 0), 0u) << reported;
  EXPECT_EQ(bosFreeResourceDLL(&resources, &cookie), 0u);
}

TEST_F(ResourceDllTest, MissingFileIsQuietAndTheCurrentDirectoryIsNotSearched) {
  TempDirectory workingDir;
  workingDir.file("probeR.rsc", "STRING 20161 \"from the current directory\"\n");
  fs::path previous = fs::current_path();
  fs::current_path(workingDir.path());
  HINSTANCE resources = nullptr;
  DWORD cookie = 0;
  testing::internal::CaptureStderr();
  WvStatus status = bosLoadResourceDLL(module_, 1, &resources, &cookie);
  std::string reported = testing::internal::GetCapturedStderr();
  fs::current_path(previous);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(resources, nullptr);
  EXPECT_EQ(reported, "");
}

TEST_F(ResourceDllTest, ResourceNameFollowsTheModuleFile) {
  // The module's own name without "lib" and extension: a file for another module
  // name in the same directory is not taken.
  moduleDir_.file("libprobeR.rsc", "STRING 1 \"wrong\"\n");
  moduleDir_.file("probe.rsc", "STRING 1 \"wrong\"\n");
  HINSTANCE resources = nullptr;
  DWORD cookie = 0;
  EXPECT_EQ(bosLoadResourceDLL(module_, 1, &resources, &cookie), 1u);
  EXPECT_EQ(resources, nullptr);
}

// An installation under a prefix: the module in the module directory, the resource file
// in the resource directory, found by its place relative to the module's directory.
TEST(ResourceDllInstalledTest, LoadsFromTheInstallationsResourceDirectoryAfterTheModulesOwn) {
  TempDirectory prefix;
  ASSERT_FALSE(prefix.path().empty());
  fs::path moduleDirectory = fs::path(prefix.path()) / HYV_INSTALL_MODULEDIR;
  fs::path resourceDirectory = fs::path(prefix.path()) / HYV_INSTALL_RESOURCEDIR;
  fs::create_directories(moduleDirectory);
  fs::create_directories(resourceDirectory);
  std::ofstream(resourceDirectory / "probeR.rsc") << "STRING 20161 \"installed\"\n";
  HINSTANCE module = LoadLibraryA(copyProbeModule(moduleDirectory).c_str());
  ASSERT_NE(module, nullptr);

  HINSTANCE resources = nullptr;
  DWORD cookie = 0;
  ASSERT_EQ(bosLoadResourceDLL(module, 1, &resources, &cookie), 0u);
  EXPECT_EQ(loadString(resources, 20161), "installed");
  // The loaded file's name has no ".." parts: the help file's name is made from it.
  char loadedPath[MAX_PATH] = "";
  GetModuleFileNameA(resources, loadedPath, sizeof loadedPath);
  EXPECT_EQ(std::string(loadedPath), (fs::canonical(resourceDirectory) / "probeR.rsc").string());
  bosFreeResourceDLL(&resources, &cookie);

  std::ofstream(moduleDirectory / "probeR.rsc") << "STRING 20161 \"beside the module\"\n";
  ASSERT_EQ(bosLoadResourceDLL(module, 1, &resources, &cookie), 0u);
  EXPECT_EQ(loadString(resources, 20161), "beside the module");
  bosFreeResourceDLL(&resources, &cookie);
  FreeLibrary(module);
}

}  // namespace
