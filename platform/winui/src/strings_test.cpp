// Tests of LoadStringA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "winui/windows.h"

namespace {

const char kStrings[] =
    "STRING 1 \"Hello\"\n"
    "STRING 2 \"\"\n"
    "STRING 3 \"Gr\xC3\xBC\xC3\x9F" "e\"\n"  // "Grüße": ü and ß take two bytes each
    "STRING 65535 \"top\"\n";

class LoadStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = winuiLoadResourceText("strings.rsc", kStrings, sizeof kStrings - 1, nullptr, 0);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { winuiFreeResourceFile(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(LoadStringTest, CopiesCutsAndCounts) {
  struct Case {
    UINT id;
    int size;
    int expectedCount;
    const char* expectedText;
  };
  const Case cases[] = {
      {1, 64, 5, "Hello"},
      {1, 6, 5, "Hello"},   // exactly room for the text and its NUL
      {1, 5, 4, "Hell"},    // cut to size - 1
      {1, 2, 1, "H"},
      {1, 1, 0, ""},        // room for the NUL only
      {0x10001, 64, 5, "Hello"},  // only the id's low 16 bits count
      {0xFFFF, 64, 3, "top"},
      {2, 64, 0, ""},       // an empty entry
      {4, 64, 0, ""},       // no such entry
      {3, 64, 7, "Gr\xC3\xBC\xC3\x9F" "e"},
      {3, 4, 2, "Gr"},      // never half a character: the ü does not fit in 3 bytes
      {3, 5, 4, "Gr\xC3\xBC"},
      {3, 6, 4, "Gr\xC3\xBC"},
  };
  for (const Case& c : cases) {
    char buffer[80];
    std::memset(buffer, 'x', sizeof buffer);
    int count = LoadStringA(module_, c.id, buffer, c.size);
    EXPECT_EQ(count, c.expectedCount) << c.id << "/" << c.size;
    EXPECT_STREQ(buffer, c.expectedText) << c.id << "/" << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer for " << c.id << "/" << c.size;
  }
}

TEST_F(LoadStringTest, SizeZeroOrNoBufferCopiesNothing) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(LoadStringA(module_, 1, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(LoadStringA(module_, 1, buffer, -3), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(LoadStringA(module_, 1, nullptr, 16), 0);
}

TEST_F(LoadStringTest, MissingEntryAndForeignModuleSetTheirErrors) {
  char buffer[16] = "old";
  SetLastError(0);
  EXPECT_EQ(LoadStringA(module_, 4, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
  EXPECT_STREQ(buffer, "");

  std::strcpy(buffer, "old");
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  EXPECT_STREQ(buffer, "");
}

}  // namespace
