#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kqutl16/files.h"
#include "temp_directory_test_support.h"
#include "winui/windows.h"

namespace {

namespace fs = std::filesystem;

// A module file of our own in a temporary directory: a copy of the test probe library
// under the name "libprobe.so", whose resource file is "probeR.rsc".
class ResourceDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(moduleDir_.path().empty());
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&bosLoadResourceDLL), &info), 0);
    fs::path probe = fs::path(info.dli_fname).parent_path() / "libkqutl16probe.so";
    modulePath_ = moduleDir_.path() + "/libprobe.so";
    fs::copy_file(probe, modulePath_);
    module_ = LoadLibraryA(modulePath_.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  std::string loadString(HINSTANCE resources, UINT id) {
    char text[64] = "";
    LoadStringA(resources, id, text, sizeof text);
    return text;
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

}  // namespace
