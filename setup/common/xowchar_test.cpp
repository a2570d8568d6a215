/*
 * Checks the 16-bit text helpers and ramAllocStr, mostly with tables of inputs and expected
 * results. Wide inputs are built as terminated vectors, so a test can pass them to helpers that
 * write in place and then look at single units, the terminator included. Tests whose case mappings
 * go beyond ASCII hold a locale guard while they run. The allocation tests compare the count of
 * live blocks before and after, which shows leaks as well as wrong bytes.
 */
#include "hyvsetup/xowchar.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "kqutl16/ram.h"

namespace {

// A wide text as a NUL-terminated vector of 16-bit units.
std::vector<uint16_t> wide(const std::u16string& text) {
  std::vector<uint16_t> units(text.begin(), text.end());
  units.push_back(0);
  return units;
}

// Stops at the first NUL, so it shows the text as the helpers see it and not units stored behind
// the terminator.
std::u16string narrowView(const uint16_t* text) {
  std::u16string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

// Switches LC_CTYPE to UTF-8 for the case mappings beyond ASCII, and back afterwards.
class Utf8Locale {
 public:
  // The name is copied into a std::string because the next setlocale call may overwrite the text
  // that setlocale returned.
  Utf8Locale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

struct CaseCase {
  std::u16string input, upper, lower;
};

TEST(WideText, LengthUpperAndLowerInPlace) {
  // Without this the default "C" locale need not map the accented and Greek letters in the table.
  Utf8Locale locale;
  const CaseCase cases[] = {
      {u"", u"", u""},
      {u"a", u"A", u"a"},
      {u"MiXeD 42_x", u"MIXED 42_X", u"mixed 42_x"},
      {u"caf\u00e9 \u03b1\u03a9", u"CAF\u00c9 \u0391\u03a9", u"caf\u00e9 \u03b1\u03c9"},
      {u"\xd83d\xde00!", u"\xd83d\xde00!", u"\xd83d\xde00!"},  // surrogate units unchanged
  };
  for (const auto& c : cases) {
    // Both mappings write in place, so each gets its own copy of the input.
    auto upper = wide(c.input);
    auto lower = wide(c.input);
    EXPECT_EQ(wcsLen(upper.data()), c.input.size());
    EXPECT_EQ(wcsUpper(upper.data()), c.input.size());
    EXPECT_EQ(wcsLower(lower.data()), c.input.size());
    EXPECT_EQ(narrowView(upper.data()), c.upper);
    EXPECT_EQ(narrowView(lower.data()), c.lower);
  }
}

TEST(WideText, EmptyTextIsNotTouchedByCaseMapping) {
  // The x behind the terminator would turn into X if the mapping ran on past the end.
  uint16_t text[] = {0, u'x', 0};
  EXPECT_EQ(wcsUpper(text), 0u);
  EXPECT_EQ(wcsLower(text), 0u);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(text[1], u'x');
}

TEST(WideText, CopyCatAndBoundedCopy) {
  uint16_t buffer[16];
  auto abc = wide(u"abc");
  auto de = wide(u"de");
  EXPECT_EQ(wcsCopy(buffer, abc.data()), buffer);
  EXPECT_EQ(wcsCat(buffer, de.data()), buffer);
  EXPECT_EQ(narrowView(buffer), u"abcde");

  // wcsncpy: a short source is padded with NULs up to count...
  std::vector<uint16_t> padded(6, 0x7777);
  auto ab = wide(u"ab");
  EXPECT_EQ(wcsCopy(padded.data(), ab.data(), 5), padded.data());
  // Of the six units, the last keeps its 0x7777 mark: the padding stops at count, 5, and not at
  // the end of the vector.
  EXPECT_EQ(padded, (std::vector<uint16_t>{u'a', u'b', 0, 0, 0, 0x7777}));
  // ...and a long one is cut at count units, without a terminator.
  std::vector<uint16_t> cut(3, 0x7777);
  EXPECT_EQ(wcsCopy(cut.data(), abc.data(), 2), cut.data());
  // The third unit still holds the mark, so no terminator was written after the two copied units.
  EXPECT_EQ(cut, (std::vector<uint16_t>{u'a', u'b', 0x7777}));
}

struct CompareCase {
  std::u16string a;
  size_t lenA;
  std::u16string b;
  size_t lenB;
  short expected;    // with case
  short expectedCi;  // without regard to case
};

constexpr size_t whole = static_cast<size_t>(-1);  // row uses the two-argument forms

TEST(WideText, CompareAndEqual) {
  Utf8Locale locale;
  // The two expected signs can differ. For "abc" against "ABD", a (97) is above A (65) and gives
  // 1; with case ignored, the first difference is c against d, which gives -1.
  const CompareCase cases[] = {
      {u"abc", whole, u"abc", whole, 0, 0},
      {u"abc", whole, u"abd", whole, -1, -1},
      {u"abd", whole, u"abc", whole, 1, 1},
      {u"ab", whole, u"abc", whole, -1, -1},
      {u"", whole, u"", whole, 0, 0},
      {u"ABC", whole, u"abc", whole, -1, 0},
      {u"abc", whole, u"ABD", whole, 1, -1},
      {u"\u00c9t\u00e9", whole, u"\u00e9T\u00c9", whole, -1, 0},
      // The sign survives a difference that does not fit a short.
      {u"\x0001", whole, u"\x8002", whole, -1, -1},
      {u"\xffff", whole, u"\x0001", whole, 1, 1},
      // Length forms compare min(lenA, lenB) units.
      {u"abcXYZ", 3, u"abcdefghij", 10, 0, 0},
      {u"abcdefghij", 10, u"ABCxyz", 3, 1, 0},
      {u"abcX", 4, u"abcY", 3, 0, 0},
      {u"abX", 3, u"abY", 10, -1, -1},
      {u"ab", 10, u"abc", 10, -1, -1},  // stops at the shorter text's NUL
      {u"abc", 0, u"xyz", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Units are cut to char here, which only affects the label printed with a failure.
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " / " + std::string(c.b.begin(), c.b.end()) +
                 " " + std::to_string(c.lenA) + "," + std::to_string(c.lenB));
    auto a = wide(c.a);
    auto b = wide(c.b);
    // Only lenA is looked at, so a row for the forms without lengths must set both lengths to
    // whole.
    const bool full = c.lenA == whole;
    const short result = full ? wcsCompare(a.data(), b.data())
                              : wcsCompare(a.data(), c.lenA, b.data(), c.lenB);
    const short resultCi = full ? wcsCompareCi(a.data(), b.data())
                                : wcsCompareCi(a.data(), c.lenA, b.data(), c.lenB);
    const unsigned short equal = full ? wcsEqual(a.data(), b.data())
                                      : wcsEqual(a.data(), c.lenA, b.data(), c.lenB);
    const unsigned short equalCi = full ? wcsEqualCi(a.data(), b.data())
                                        : wcsEqualCi(a.data(), c.lenA, b.data(), c.lenB);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(resultCi, c.expectedCi);
    // Equality has no column of its own: it must be 1 exactly where the comparison gives 0.
    EXPECT_EQ(equal, c.expected == 0 ? 1 : 0);
    EXPECT_EQ(equalCi, c.expectedCi == 0 ? 1 : 0);
  }
}

struct FindCase {
  std::u16string text, pattern;
  long offset;  // -1: not found
};

TEST(WideText, FindPattern) {
  // The row "aab" with "ab" needs a restart one unit on: at offset 0 the second unit fails, and
  // the match begins at 1. "abcd" in "abc" fails at the terminator.
  const FindCase cases[] = {
      {u"hello world", u"o w", 4},
      {u"aab", u"ab", 1},
      {u"abc", u"", 0},
      {u"", u"", 0},
      {u"abc", u"abcd", -1},
      {u"abc", u"C", -1},
      {u"abcabc", u"cab", 2},
  };
  for (const auto& c : cases) {
    auto text = wide(c.text);
    auto pattern = wide(c.pattern);
    const uint16_t* found = wcsFind(text.data(), pattern.data());
    // A null result is mapped to -1 first, since an offset can be taken only from a pointer into
    // the text.
    EXPECT_EQ(found ? found - text.data() : -1, c.offset)
        << std::string(c.text.begin(), c.text.end());
  }
}

struct FindByteCase {
  std::u16string text;
  char byte;
  long offset;
};

TEST(WideText, FindByte) {
  const FindByteCase cases[] = {
      {u"abcb", 'b', 1},
      {u"abc", 'z', -1},
      {u"abc", '\0', 3},  // the terminator
      {u"", 'a', -1},
      {u"caf\u00e9", '\xe9', 3},  // the byte is widened as an unsigned value
      {u"\xffe9", '\xe9', -1},    // ...not sign-extended
  };
  for (const auto& c : cases) {
    auto text = wide(c.text);
    const uint16_t* found = wcsFind(text.data(), c.byte);
    EXPECT_EQ(found ? found - text.data() : -1, c.offset) << static_cast<int>(c.byte);
    // Option 0 is the same search and leaves the text as it was.
    const uint16_t* again = wcsFind(text.data(), c.byte, strFindForward);
    // Equal pointers, or null both times, show that the two forms agree, so the offset need not be
    // checked again.
    EXPECT_EQ(again, found);
    EXPECT_EQ(narrowView(text.data()), c.text);
  }
}

struct ReversedFindCase {
  std::u16string text;
  char byte;
  int option;
  std::u16string textAfter;
  long offset;
};

TEST(WideText, FindWithOptionLeavesTheTextReversed) {
  // The offset counts in the reversed text. For "abcb" and 'b' it is 0 in "bcba", which was the
  // last b of the original, at 3. Options 1, 7 and -1 all reverse, as anything but strFindForward
  // does.
  const ReversedFindCase cases[] = {
      {u"abcb", 'b', 1, u"bcba", 0},
      {u"abcd", 'a', 1, u"dcba", 3},
      {u"xyz", 'q', 7, u"zyx", -1},
      {u"a", 'a', -1, u"a", 0},
      {u"", 'a', 1, u"", -1},
  };
  for (const auto& c : cases) {
    auto text = wide(c.text);
    const uint16_t* found = wcsFind(text.data(), c.byte, static_cast<strFindOptions>(c.option));
    EXPECT_EQ(narrowView(text.data()), c.textAfter);
    EXPECT_EQ(found ? found - text.data() : -1, c.offset);
    // narrowView would stop at a misplaced NUL, so the last unit is checked separately.
    EXPECT_EQ(text.back(), 0);  // the terminator stays in place
  }
}

TEST(WideText, CharNextAdvancesByUnits) {
  auto text = wide(u"abcdef");
  EXPECT_EQ(wcsCharNext(text.data()), text.data() + 1);
  EXPECT_EQ(wcsCharNext(text.data(), 4), text.data() + 4);
  EXPECT_EQ(wcsCharNext(text.data(), 0), text.data());
}

struct AllocStrCase {
  std::string source;  // may hold NULs
  long length;         // -1: the one-argument form
  std::string expected;  // the block's bytes including the terminator
};

TEST(RamAllocStr, CopiesExactlyLengthBytesAndTerminates) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs, which a plain literal turned into a std::string would lose.
  // The row "a\0b" with length 3 expects four bytes, so the copy must go by length and not stop at
  // the first NUL.
  const AllocStrCase cases[] = {
      {"hello", -1, "hello\0"s},
      {"", -1, "\0"s},
      {"abcdef", 3, "abc\0"s},
      {"a\0b"s, 3, "a\0b\0"s},
      {"abc", 0, "\0"s},
  };
  for (const auto& c : cases) {
    const long before = ramLiveBlocks();
    char* copy = c.length < 0 ? ramAllocStr(c.source.c_str())
                              : ramAllocStr(c.source.data(), static_cast<size_t>(c.length));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.source.data());
    // Reads as many bytes as expected holds, so the terminator is compared too.
    EXPECT_EQ(std::string(copy, c.expected.size()), c.expected);
    // Exactly one block per copy; after ramFree the count must be back where it began.
    EXPECT_EQ(ramLiveBlocks(), before + 1);
    ramFree(copy);
    EXPECT_EQ(ramLiveBlocks(), before);
  }
}

TEST(RamAllocStr, AllocationFailureGivesNullAndLeaksNothing) {
  const long before = ramLiveBlocks();
  ramFailNth(1);
  EXPECT_EQ(ramAllocStr("text"), nullptr);
  EXPECT_TRUE(ramFailureHappened());
  // Set anew for the form with a length, because the call before has used up the first failure.
  ramFailNth(1);
  EXPECT_EQ(ramAllocStr("text", 2), nullptr);
  EXPECT_TRUE(ramFailureHappened());
  ramFailNth(0);
  EXPECT_EQ(ramLiveBlocks(), before);
}

TEST(RamAllocStr, LengthThatCannotBeTerminatedIsRefused) {
  const long before = ramLiveBlocks();
  // length + 1 would wrap to 0, so the request is refused before anything is allocated or the
  // one-letter source is read.
  EXPECT_EQ(ramAllocStr("x", static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(ramLiveBlocks(), before);
}

}  // namespace
