// Tests of GetComputerNameA.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "winui/windows.h"

namespace {

// Runs GetComputerNameA against host names set through the test hook, and once against the
// machine's real name. The override is global and outlives a test body, so the fixture clears it
// after each test. The table covers cutting, upper-casing, the size handed back and the error
// codes.
class ComputerNameTest : public ::testing::Test {
 protected:
  void TearDown() override { winuiSetHostNameForTesting(nullptr); }
};

TEST_F(ComputerNameTest, FirstLabelCutAndUpperCased) {
  struct Case {
    const char* hostName;
    DWORD size;
    BOOL expectedOk;
    const char* expectedText;  // on success
    // After ERROR_FILE_NOT_FOUND it is the size passed in, as that failure leaves the size
    // untouched.
    DWORD expectedSize;        // length on success, needed size on overflow
    DWORD expectedError;       // on failure
  };
  const Case cases[] = {
      {"myhost.example.com", 16, TRUE, "MYHOST", 6, 0},
      {"Build-Box_7", 16, TRUE, "BUILD-BOX_7", 11, 0},
      {"averyveryverylonghostname.lan", 16, TRUE, "AVERYVERYVERYLO", 15, 0},
      {"fifteen-chars15", 16, TRUE, "FIFTEEN-CHARS15", 15, 0},
      {"fifteen-chars15", 15, FALSE, "", 16, ERROR_BUFFER_OVERFLOW},
      {"ab", 3, TRUE, "AB", 2, 0},
      {"ab", 2, FALSE, "", 3, ERROR_BUFFER_OVERFLOW},
      {"ab", 0, FALSE, "", 3, ERROR_BUFFER_OVERFLOW},
      {"h\xC3\xA9te", 16, TRUE, "H\xC3\xA9TE", 5, 0},  // only ASCII letters change
      {"", 16, FALSE, "", 16, ERROR_FILE_NOT_FOUND},
      {".example.com", 16, FALSE, "", 16, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    winuiSetHostNameForTesting(c.hostName);
    char buffer[32];
    // The filler shows on failure that the buffer's first byte was not written.
    std::memset(buffer, 'x', sizeof buffer);
    DWORD size = c.size;
    SetLastError(0);
    // A null buffer is accepted together with size 0, which is how a caller asks for the needed
    // size: "ab" answers 3, two letters and the NUL.
    BOOL ok = GetComputerNameA(c.size == 0 ? nullptr : buffer, &size);
    EXPECT_EQ(ok, c.expectedOk) << c.hostName;
    EXPECT_EQ(size, c.expectedSize) << c.hostName;
    if (ok) {
      EXPECT_STREQ(buffer, c.expectedText) << c.hostName;
    } else {
      EXPECT_EQ(GetLastError(), c.expectedError) << c.hostName;
      EXPECT_EQ(buffer[0], 'x') << c.hostName;
    }
  }
}

TEST_F(ComputerNameTest, NullSizeIsRefused) {
  char buffer[16];
  EXPECT_FALSE(GetComputerNameA(buffer, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

TEST_F(ComputerNameTest, RealHostNameIsUsedWithoutTheHook) {
  // Zeroed and filled to one byte less than its size, so that a cut name still ends in a NUL.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected(host, std::strcspn(host, "."));
  if (expected.size() > MAX_COMPUTERNAME_LENGTH) expected.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : expected) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Sets an override and removes it again, so the test also proves that null brings back the real
  // name.
  winuiSetHostNameForTesting("other");
  winuiSetHostNameForTesting(nullptr);
  char buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof buffer;
  ASSERT_TRUE(GetComputerNameA(buffer, &size));
  // On return the size is the length without the NUL.
  EXPECT_EQ(std::string(buffer, size), expected);
}

}  // namespace
