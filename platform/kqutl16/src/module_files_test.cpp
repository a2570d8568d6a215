/*
 * Runs the naming and path helpers of module_files.h over tables of inputs and expected texts. In
 * the naming tables a null expected text means the helper must refuse, returning false and leaving
 * an empty string. The path table splits each path and, where both parts are non-empty, joins them
 * again to get the original back. Buffers that are too small are tried after the tables.
 */
#include "module_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModuleFilesTest, ResourceFileNameRule) {
  struct Case {
    const char* module;
    const char* expected;  // null: no name
  };
  const Case cases[] = {
      {"libhyvsetup.so", "hyvsetupR.rsc"},
      {"libhyvsetup.so.1.2", "hyvsetupR.rsc"},
      {"hyvsetup.so", "hyvsetupR.rsc"},
      {"libhyvsetup", "hyvsetupR.rsc"},
      {"libmy.sorter.so", "my.sorterR.rsc"},
      {"libmy.solver", "myR.rsc"},  // ".solver" is not ".so": the last extension goes
      {"program", "programR.rsc"},
      {"lib.so", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module ? c.module : "(null)");
    // The "#" proves that a refusal really empties the buffer and does not just leave it alone.
    char out[64] = "#";
    bool made = resourceFileNameForModule(c.module, out, sizeof out);
    EXPECT_EQ(made, c.expected != nullptr);
    EXPECT_STREQ(out, c.expected ? c.expected : "");
  }
  // "hyvsetupR.rsc" has 13 characters and needs 14 bytes with its NUL, so 12 must be refused, not
  // filled with a cut name.
  char small[12];
  EXPECT_FALSE(resourceFileNameForModule("libhyvsetup.so", small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(ModuleFilesTest, LibraryFileNameRefusesPaths) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"memr16xo", "libmemr16xo.so"}, {"bind16xo", "libbind16xo.so"}, {"../memr16xo", nullptr},
      {"/tmp/memr16xo", nullptr},     {"a/b", nullptr},                {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    char out[32] = "#";
    EXPECT_EQ(libraryFileName(c.name, out, sizeof out), c.expected != nullptr);
    EXPECT_STREQ(out, c.expected ? c.expected : "");
  }
}

TEST(ModuleFilesTest, SplitAndJoinPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* fileName;
  };
  const Case cases[] = {
      {"/usr/lib/libhyvsetup.so", "/usr/lib", "libhyvsetup.so"},
      {"/libx.so", "/", "libx.so"},
      {"libx.so", "", "libx.so"},
      {"/usr/lib/", "/usr/lib", ""},
  };
  for (const Case& c : cases) {
    char directory[32];
    char fileName[32];
    ASSERT_TRUE(splitPath(c.path, directory, sizeof directory, fileName, sizeof fileName)) << c.path;
    EXPECT_STREQ(directory, c.directory);
    EXPECT_STREQ(fileName, c.fileName);
    char joined[64];
    // "/usr/lib/" loses its last slash in the split and "libx.so" has no directory, so neither can
    // be rebuilt by a join.
    if (c.directory[0] != '\0' && c.fileName[0] != '\0') {
      ASSERT_TRUE(joinPath(directory, fileName, joined, sizeof joined));
      EXPECT_STREQ(joined, c.path);
    }
  }
  char directory[8];
  char fileName[8];
  // The file name "f" would fit, but the directory does not, and then both outputs must come back
  // empty.
  EXPECT_FALSE(splitPath("/a/very/long/directory/f", directory, sizeof directory, fileName, sizeof fileName));
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(fileName, "");
  char joined[8];
  // "/abc", a slash and "defgh" make 10 characters, 11 bytes with the NUL, against 8 available.
  EXPECT_FALSE(joinPath("/abc", "defgh", joined, sizeof joined));
}

}  // namespace
