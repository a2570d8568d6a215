/*
 * Exercises the file, name, date and module functions against real files in temporary directories
 * and against libraries that are really loaded. The file tests go from bosFileOpen through
 * bosFileRead to bosFileClose, with the handle as the only link between the calls. The module
 * tests look for libraries beside the one that contains bosLoadLibrary, whose place ownDirectory
 * finds at run time. Output variables often start with a marker such as 99 or "#", so that a
 * result left unwritten differs from one that was cleared.
 */
#include "kqutl16/files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "temp_directory_test_support.h"
#include "winui/windows.h"

namespace {

namespace fs = std::filesystem;

TEST(FilesTest, ReadsAtOffsets) {
  TempDirectory dir;
  std::string path = dir.file("records.bin", "0123456789");
  BosFile file = 0;
  ASSERT_EQ(bosFileOpen(path.c_str(), 0, &file), 0u);
  // A handle is the descriptor plus 1, so 0 can only mean that no file is open.
  ASSERT_NE(file, 0);
  struct Case {
    long offset;
    size_t count;
    std::string expected;
  };
  // The file holds 10 bytes. Reading 4 at offset 8 gets 2 bytes and then meets the end, which
  // counts as success with done = 2; starting at or past the end succeeds with done = 0.
  const Case cases[] = {{0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {20, 4, ""}};
  for (const Case& c : cases) {
    char buffer[8] = {};
    size_t done = 99;
    EXPECT_EQ(bosFileRead(file, c.offset, buffer, c.count, &done), 0u) << c.offset;
    EXPECT_EQ(std::string(buffer, done), c.expected) << c.offset;
  }
  size_t done = 99;
  char buffer[4];
  EXPECT_EQ(bosFileRead(file, -1, buffer, 4, &done), 1u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(bosFileClose(file), 0u);
}

TEST(FilesTest, OpenFailuresAndClosingZero) {
  // A nonzero start shows that a failed open resets the handle to 0.
  BosFile file = 5;
  EXPECT_EQ(bosFileOpen("/nonexistent/dir/HYVRES.ERR", 0, &file), 1u);
  EXPECT_EQ(file, 0);
  EXPECT_EQ(bosFileOpen(nullptr, 0, &file), 1u);
  TempDirectory dir;
  std::string path = dir.file("x", "x");
  EXPECT_EQ(bosFileOpen(path.c_str(), 1, &file), 1u) << "only mode 0";
  EXPECT_EQ(file, 0);
  EXPECT_EQ(bosFileClose(0), 0u);
  size_t done = 9;
  char buffer[1];
  EXPECT_EQ(bosFileRead(0, 0, buffer, 1, &done), 1u);
  EXPECT_EQ(done, 0u);
}

TEST(FilesTest, OnlyRegularFilesOpenAndAFifoDoesNotBlock) {
  TempDirectory dir;
  std::string fifo = dir.file("fifo", "");
  // The helper has created a regular file under this name, and mkfifo fails when the name exists.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string regular = dir.file("regular", "x");
  struct Case {
    std::string path;
    WvStatus expected;
  };
  for (const Case& c : {Case{fifo, 1}, Case{"/tmp", 1}, Case{regular, 0}}) {
    BosFile file = 0;
    EXPECT_EQ(bosFileOpen(c.path.c_str(), 0, &file), c.expected) << c.path;
    char byte = 0;
    size_t done = 0;
    if (c.expected == 0) {
      EXPECT_EQ(bosFileRead(file, 0, &byte, 1, &done), 0u);
    }
    // Harmless for the refused paths too: their handle is 0, and closing 0 succeeds.
    bosFileClose(file);
  }
}

TEST(FilesTest, DateAndSize) {
  TempDirectory dir;
  std::string path = dir.file("driver.so", std::string(1024, 'd'));
  std::tm local{};
  // The tm fields count years from 1900 and months from 0, so these values give 2021-03-04 05:06.
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  // Lets mktime work out daylight saving itself; a fixed value could shift the hour in some time
  // zones. The date is read back through localtime_r, so the test holds in whatever zone it runs.
  local.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&local);
  ASSERT_EQ(utime(path.c_str(), &times), 0);

  char date[32] = "#";
  long size = 0;
  EXPECT_EQ(bosFileDateSize(path.c_str(), date, &size), 0u);
  EXPECT_STREQ(date, "2021-03-04 05:06");
  EXPECT_EQ(size, 1024);

  std::string empty = dir.file("empty.so", "");
  EXPECT_EQ(bosFileDateSize(empty.c_str(), date, &size), 0u);
  EXPECT_EQ(size, 0);

  // On failure the two outputs differ: the date text is cleared at the start of the call, while
  // the size is written only after everything else has succeeded.
  size = 77;
  EXPECT_EQ(bosFileDateSize((dir.path() + "/missing.so").c_str(), date, &size), 1u);
  EXPECT_STREQ(date, "");
  EXPECT_EQ(size, 77) << "size left unchanged on failure";
}

TEST(FilesTest, ParseName) {
  struct Case {
    const char* path;
    std::string name;
    std::string ext;
  };
  // The extension is looked for after the last slash only, so the dot in "/dir.d/file" does not
  // count, and a dot that begins the file name gives no extension. A null path is treated as an
  // empty one.
  const Case cases[] = {
      {"/usr/lib/x86_64-linux-gnu/odbc/libhyv.so", "libhyv.so", "so"},
      {"/opt/xo/XOdriver.dll", "XOdriver.dll", "dll"},
      {"relative/file.html", "file.html", "htm"},  // the extension holds 3 bytes
      {"noext", "noext", ""},
      {"/dir/.hidden", ".hidden", ""},
      {"/dir.d/file", "file", ""},
      {"", "", ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    char name[260] = "#";
    char ext[4] = "#";
    EXPECT_EQ(bosParseName(c.path, name, ext, 0), 0u);
    EXPECT_EQ(name, c.name) << (c.path ? c.path : "(null)");
    EXPECT_EQ(ext, c.ext) << (c.path ? c.path : "(null)");
  }
  // The 400-byte file name exceeds the 260 bytes that bosParseName allows for a name, so 259 bytes
  // and the terminator remain. The array has one byte more, whose marker shows that nothing is
  // written past the limit.
  std::string longPath = "/d/" + std::string(400, 'n');
  char name[261];
  name[260] = '#';
  bosParseName(longPath.c_str(), name, nullptr, 0);
  EXPECT_EQ(std::strlen(name), 259u);
  EXPECT_EQ(name[260], '#');
}

TEST(FilesTest, DateIsTheLocalTimeOfNow) {
  os_time now{};
  // The clock is read before and after the call, because the minute may change in between; the
  // result has to match one of the two readings.
  time_t before = time(nullptr);
  ASSERT_EQ(bosdate(&now), 0u);
  time_t after = time(nullptr);
  std::tm local{};
  localtime_r(&before, &local);
  bool sameMinuteAsBefore = now.hour == local.tm_hour && now.minute == local.tm_min;
  localtime_r(&after, &local);
  bool sameMinuteAsAfter = now.hour == local.tm_hour && now.minute == local.tm_min;
  EXPECT_TRUE(sameMinuteAsBefore || sameMinuteAsAfter);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  // Allows 60, which a tm may hold for a leap second.
  EXPECT_LT(now.second, 61);
  EXPECT_LT(now.millisecond, 1000);
  EXPECT_EQ(bosdate(nullptr), 1u);
}

// --- Modules ------------------------------------------------------------------------

std::string ownDirectory() {
  // Asks the loader which file holds bosLoadLibrary, so the tests do not depend on where the build
  // puts its libraries.
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<void*>(&bosLoadLibrary), &info), 0);
  return fs::path(info.dli_fname).parent_path().string();
}

TEST(ModulesTest, LoadLibraryFromOwnDirectory) {
  // The name is passed without "lib" and ".so"; the file name checked below shows the full form.
  HINSTANCE probe = bosLoadLibrary("kqutl16probe", 0);
  ASSERT_NE(probe, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(probe, "kqutl16ProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  char directory[MAX_PATH] = "#";
  char fileName[MAX_PATH] = "#";
  EXPECT_EQ(getDllFileNameAndDirectory(probe, directory, fileName), 0u);
  EXPECT_EQ(directory, ownDirectory());
  EXPECT_STREQ(fileName, "libkqutl16probe.so");
  FreeLibrary(probe);
}

TEST(ModulesTest, LoadLibraryFromTheSystemPath) {
  // Not beside the utility library: the dynamic loader's search finds it.
  HINSTANCE c = bosLoadLibrary("odbcinst", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(GetProcAddress(c, "SQLGetPrivateProfileString"), nullptr);
  FreeLibrary(c);
}

TEST(ModulesTest, LoadLibraryRefusesPathsAndUnknownNames) {
  TempDirectory dir;
  // With an empty path the copy below would go to the root directory.
  ASSERT_FALSE(dir.path().empty());
  // A library that a slash could reach must not be loaded through the name.
  fs::copy_file(ownDirectory() + "/libkqutl16probe.so", dir.path() + "/libprobe.so");
  const std::string absolute = dir.path() + "/probe";
  // Relative to the utility library's directory, because that is where bosLoadLibrary finds the
  // probe.
  const std::string relative = fs::relative(absolute, ownDirectory()).string();
  const char* refused[] = {"", "../kqutl16probe", relative.c_str(), absolute.c_str(),
                           "nosuchlibrary-kqutl16"};
  for (const char* name : refused) EXPECT_EQ(bosLoadLibrary(name, 0), nullptr) << name;
  EXPECT_EQ(bosLoadLibrary(nullptr, 0), nullptr);
  // This name loads with flags 0 in LoadLibraryFromOwnDirectory, so the refusal here comes from
  // the flags alone.
  EXPECT_EQ(bosLoadLibrary("kqutl16probe", 1), nullptr) << "flags must be 0";
}

TEST(ModulesTest, LoadLibraryIgnoresTheCurrentDirectory) {
  TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  // Copied under a name of its own, so that neither the probe beside the utility library nor one
  // already loaded can answer for it.
  fs::copy_file(ownDirectory() + "/libkqutl16probe.so", dir.path() + "/libcwdonlyprobe.so");
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  HINSTANCE module = bosLoadLibrary("cwdonlyprobe", 0);
  // The current directory belongs to the whole process, so it is restored before the result is
  // checked and before the temporary directory goes away.
  fs::current_path(previous);
  EXPECT_EQ(module, nullptr);
}

TEST(ModulesTest, FileNameAndDirectoryOfAModule) {
  HINSTANCE self = winuiModuleFromAddress(reinterpret_cast<const void*>(&bosLoadLibrary));
  ASSERT_NE(self, nullptr);
  char directory[MAX_PATH] = "#";
  char fileName[MAX_PATH] = "#";
  EXPECT_EQ(getDllFileNameAndDirectory(self, directory, fileName), 0u);
  EXPECT_EQ(directory, ownDirectory());
  EXPECT_STREQ(fileName, "libkqutl16.so");
  // The value is no module handle. Both buffers still hold the results of the call above, so the
  // empty strings show that failure clears them.
  EXPECT_EQ(getDllFileNameAndDirectory(reinterpret_cast<HINSTANCE>(0x7777), directory, fileName), 1u);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(fileName, "");
}

TEST(ModulesTest, ResourceLibraryArgumentsAndMissingFile) {
  HINSTANCE self = winuiModuleFromAddress(reinterpret_cast<const void*>(&bosLoadLibrary));
  // Handle and cookie start nonzero to show that a refused call resets both.
  HINSTANCE handle = reinterpret_cast<HINSTANCE>(0x1);
  DWORD cookie = 9;
  EXPECT_EQ(bosLoadResourceDLL(self, 0, &handle, &cookie), 1u) << "flags must be 1";
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(cookie, 0u);
  // No kqutl16R.rsc exists beside the utility library or in the data directory.
  EXPECT_EQ(bosLoadResourceDLL(self, 1, &handle, &cookie), 1u);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(bosLoadResourceDLL(reinterpret_cast<HINSTANCE>(0x7777), 1, &handle, &cookie), 1u);
  EXPECT_EQ(bosLoadResourceDLL(self, 1, nullptr, &cookie), 1u);
  EXPECT_EQ(bosFreeResourceDLL(&handle, &cookie), 0u) << "freeing nothing is harmless";
  EXPECT_EQ(bosFreeResourceDLL(nullptr, nullptr), 0u);
}

}  // namespace
