/*
 * Checks the text helpers on tables of literal cases: UTF-8 bytes to code points, then code points
 * to cell widths and drawn forms with and without Unicode, and last the width of whole strings.
 */
#include "text_cells.h"

#include <gtest/gtest.h>

namespace tui {
namespace {

// A malformed byte yields one U+FFFD and decoding resumes at the very next byte, so F4 90 80 80
// gives four. The literal "a\x80" "b" is split because a hex escape would otherwise swallow the b.
TEST(TextCells, DecodesUtf8AndReplacesMalformedBytesOneByOne) {
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"ab", {U'a', U'b'}},
      {"\xC3\xA9", {0xE9}},                      // é
      {"\xE6\x97\xA5", {0x65E5}},                // 日
      {"\xF0\x9F\x98\x80", {0x1F600}},           // an emoji
      {"\xC3", {0xFFFD}},                        // cut
      {"\xC0\x80", {0xFFFD, 0xFFFD}},            // overlong NUL
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF: lead byte F4 then 3 continuation bytes
      {"a\x80" "b", {U'a', 0xFFFD, U'b'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    for (const Utf8Char& ch : decodeUtf8(c.text)) got.push_back(ch.codePoint);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(TextCells, WidthsAndDisplayedForms) {
  struct Case {
    char32_t cp;
    // Width of the character itself, before any replacement: U+65E5 stays 2 here although its
    // ASCII form '?' takes one cell.
    int width;
    char32_t unicodeShown, asciiShown;
  } cases[] = {
      {U'A', 1, U'A', U'A'},
      {0xE9, 1, 0xE9, U'?'},
      {0x65E5, 2, 0x65E5, U'?'},
      {0xFF21, 2, 0xFF21, U'?'},   // fullwidth A
      {0x1F600, 2, 0x1F600, U'?'},
      {0x0301, 0, 0x0301, U'?'},   // combining acute accent
      {0x1B, 1, 0xFFFD, U'?'},     // ESC never reaches the terminal
      {0x07, 1, 0xFFFD, U'?'},
      {0x9B, 1, 0xFFFD, U'?'},     // C1 CSI
      {0x7F, 1, 0xFFFD, U'?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellWidth(c.cp), c.width) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(displayableCodePoint(c.cp, true), c.unicodeShown) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(displayableCodePoint(c.cp, false), c.asciiShown) << std::hex << static_cast<unsigned>(c.cp);
  }
  EXPECT_EQ(textCells("ab\xE6\x97\xA5" "e\xCC\x81", true), 2 + 2 + 1);
  // Without Unicode the accent is no longer combining: it becomes a '?' with its own cell, so e
  // plus accent takes 2.
  EXPECT_EQ(textCells("ab\xE6\x97\xA5" "e\xCC\x81", false), 2 + 1 + 2);
}

}  // namespace
}  // namespace tui
