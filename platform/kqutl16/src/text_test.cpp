/*
 * Tests the byte-text helpers and xoAnsiToUCS2, the conversion from byte text to 16-bit units. The
 * helper tests are mostly tables of inputs and expected results, including null, empty and exactly
 * fitting text. The conversion tests share a fixture that fixes the locale, and each test selects
 * the system code page before converting. The fixture then restores both, because they are
 * process-wide and would otherwise leak into later tests.
 */
#include "kqutl16/text.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

#include "kqutl16/mds.h"
#include "os/code_page_override.h"

namespace {

TEST(TextTest, StrCopyIsBoundedAndTerminated) {
  struct Case {
    const char* src;
    size_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"hello", 16, "hello"}, {"hello", 6, "hello"}, {"hello", 5, "hell"},
      {"hello", 1, ""},       {nullptr, 8, ""},      {"", 8, ""},
  };
  for (const Case& c : cases) {
    char dst[17];
    std::fill(std::begin(dst), std::end(dst), '#');
    EXPECT_EQ(strCopy(dst, c.size, c.src), dst);
    EXPECT_EQ(std::string(dst), c.expected);
    // The byte just past the given size must keep its fill. With the largest size, 16, that is the
    // last of the 17 bytes.
    EXPECT_EQ(dst[c.size], '#');
  }
  char untouched = '#';
  strCopy(&untouched, 0, "x");
  EXPECT_EQ(untouched, '#');
}

TEST(TextTest, CaseInsensitiveComparison) {
  struct Case {
    const char* a;
    const char* b;
    int sign;  // of strCompareCi
  };
  // The pair starting with 0xC3 shows that only ASCII letters are folded: the second bytes 0x89
  // and 0xA9 stay different, and the smaller sorts first.
  const Case cases[] = {
      {"Driver", "driver", 0}, {"DRIVER", "driver", 0}, {"", "", 0},       {"abc", "abd", -1},
      {"abd", "ABC", 1},       {"ab", "abc", -1},       {"abc", "ab", 1},  {"\xC3\x89", "\xC3\xA9", -1},
      {"[", "a", -1},          // '[' sorts below 'a', as the lower-cased bytes do
      {nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b);
    int order = strCompareCi(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since strCompareCi returns a byte difference whose size is
    // not fixed by the table.
    EXPECT_EQ((order > 0) - (order < 0), c.sign);
    EXPECT_EQ(strEqualCi(c.a, c.b) != 0, c.sign == 0);
  }
}

TEST(TextTest, FindAndRightTrim) {
  char text[] = "a,b,c";
  EXPECT_EQ(strFind(text, ','), text + 1);
  EXPECT_EQ(strFind(text, 'x'), nullptr);
  EXPECT_EQ(strFind(text, '\0'), text + 5);
  EXPECT_EQ(strFind(nullptr, 'a'), nullptr);
  // 0xFF is negative where char is signed, so this checks that a byte passed as a positive int is
  // still found.
  const char high[] = "x\xFF";
  EXPECT_EQ(strFind(high, 0xFF), high + 1);

  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {{"text  \t\r\n", "text"}, {"  lead", "  lead"}, {"   ", ""}, {"", ""}, {"a b ", "a b"}};
  for (const Case& c : cases) {
    std::string buffer = c.in;
    EXPECT_EQ(strRightTrim(buffer.data()), c.out.size());
    EXPECT_EQ(std::string(buffer.c_str()), c.out);
  }
}

TEST(TextTest, ConvertWritesDecimalText) {
  // The longest results, ULONG_MAX and LONG_MIN, both take 20 characters, which fills this buffer
  // exactly with the terminator.
  char text[21];
  EXPECT_STREQ(convert(text, 0UL), "0");
  EXPECT_STREQ(convert(text, 4294967295UL), "4294967295");
  EXPECT_STREQ(convert(text, ULONG_MAX), "18446744073709551615");
  EXPECT_STREQ(convert(text, -651L), "-651");
  EXPECT_STREQ(convert(text, LONG_MIN), "-9223372036854775808");
}

// Runs in the C.UTF-8 locale, whose code set fits only the UTF-8 mode: in the other
// modes the conversion must not take it from the locale.
class Ucs2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = getenv("LC_ALL")) savedLcAll_ = value;
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    osSetSystemCodePage(savedCodePage_);
    if (savedLcAll_.empty()) {
      unsetenv("LC_ALL");
    } else {
      setenv("LC_ALL", savedLcAll_.c_str(), 1);
    }
  }
  std::vector<uint16_t> convertText(const std::string& src, size_t size, WvStatus* status,
                                    long length = -1) {
    // One unit more than the size passed on, filled with a marker, so that a write past the end
    // shows up at dst[size].
    std::vector<uint16_t> dst(size + 1, 0x2323);
    size_t count = 99;
    *status = xoAnsiToUCS2(dst.data(), size, src.c_str(), length, nullptr, &count, 0);
    // The count leaves out the terminator, so it is also the terminator's index.
    EXPECT_EQ(dst[count], 0) << "terminated after count units";
    EXPECT_EQ(dst[size], 0x2323) << "wrote past the buffer";
    return std::vector<uint16_t>(dst.begin(), dst.begin() + static_cast<long>(count));
  }
  // Read when the fixture is constructed, before a test body changes the code page, so TearDown
  // has the original value to put back.
  OsCodePage savedCodePage_ = osSystemCodePage();
  std::string savedLcAll_;
};

TEST_F(Ucs2Test, DecodesUtf8InUtf8Mode) {
  osSetSystemCodePage(osCodePageUtf8);
  ASSERT_EQ(mdsCodePageModeOfThread(), mdsModeUtf8);
  struct Case {
    std::string src;
    std::vector<uint16_t> expected;
  };
  // Three bytes can give one unit: E2 82 AC carries the bits 2, 02 and 2C, which make 0x20AC.
  // Malformed input gives replacement units while the status stays 0. Their number depends on the
  // fault: the overlong pair gives two, the three-byte surrogate one.
  const Case cases[] = {
      {"abc", {'a', 'b', 'c'}},
      {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0xFFFD}},   // outside the basic plane
      {"\xC3", {0xFFFD}},                // truncated at the end
      {"\xC3x", {0xFFFD, 'x'}},          // broken sequence
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},    // overlong form is no character
      {"\xED\xA0\x80", {0xFFFD}},        // a surrogate is no character
      {"\xFF", {0xFFFD}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.src));
    WvStatus status = 9;
    EXPECT_EQ(convertText(c.src, 260, &status), c.expected);
    EXPECT_EQ(status, 0u);
  }
}

TEST_F(Ucs2Test, CutsToTheBufferAndHonoursLength) {
  osSetSystemCodePage(osCodePageUtf8);
  WvStatus status = 9;
  // Four units hold three characters and the terminator, so "abcdef" is cut and status 1 reports
  // it. "abc" fits exactly and returns 0.
  EXPECT_EQ(convertText("abcdef", 4, &status), (std::vector<uint16_t>{'a', 'b', 'c'}));
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(convertText("abc", 4, &status), (std::vector<uint16_t>{'a', 'b', 'c'}));
  EXPECT_EQ(status, 0u);
  // An explicit length of 2 limits the source, and the default of -1 reads up to the terminator.
  EXPECT_EQ(convertText("abcdef", 10, &status, 2), (std::vector<uint16_t>{'a', 'b'}));
  EXPECT_EQ(convertText("x", 1, &status), std::vector<uint16_t>{});
  EXPECT_EQ(status, 1u);

  uint16_t dst[4] = {7, 7, 7, 7};
  size_t count = 5;
  // With no room even for a terminator the buffer stays untouched, but the count is still reset
  // from 5 to 0.
  EXPECT_EQ(xoAnsiToUCS2(dst, 0, "x", -1, nullptr, &count, 0), 1u);
  EXPECT_EQ(dst[0], 7);
  EXPECT_EQ(count, 0u);
  // A null source counts as empty text: it succeeds and writes just the terminator.
  EXPECT_EQ(xoAnsiToUCS2(dst, 4, nullptr, -1, nullptr, &count, 0), 0u);
  EXPECT_EQ(dst[0], 0);
}

TEST_F(Ucs2Test, OtherModesUseTheCodePage) {
  struct Case {
    OsCodePage codePage;
    std::string src;
    std::vector<uint16_t> expected;
  };
  // The single-byte mode reads Latin-1, a double-byte mode its code page's set.
  const Case cases[] = {
      {osCodePageSingleByte, "a\xE9\xFF", {'a', 0xE9, 0xFF}},
      {osCodePageShiftJis, "a\x82\xA0", {'a', 0x3042}},
      {osCodePageShiftJis, "\x82", {0xFFFD}},  // a lone lead byte
      {osCodePageGbk, "\xC4\xE3", {0x4F60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.src));
    // Set for each case, since the same bytes mean different things by code page: 82 A0 is the
    // single character 0x3042 in Shift-JIS.
    osSetSystemCodePage(c.codePage);
    WvStatus status = 9;
    EXPECT_EQ(convertText(c.src, 260, &status), c.expected);
    EXPECT_EQ(status, 0u);
  }
}

}  // namespace
