// Line breaking of message-box and help texts: blanks inside a line keep table columns,
// tabs become blanks, and malformed UTF-8 is measured as the displays draw it (one cell
// per bad byte), so that no line comes out wider than its box and nothing is lost.
#include <gtest/gtest.h>

#include "text_layout.h"

namespace {

TEST(TextLayout, WrapsAtBlanksAndKeepsEverything) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"words", "one two three", 7, {"one two", "three"}},
      {"table columns", "F1       help\nTab      next", 20, {"F1       help", "Tab      next"}},
      {"indentation kept, blanks at a break dropped", "  ab   cd", 5, {"  ab", "cd"}},
      {"a tab becomes blanks to the next stop", "a\tb", 20, {"a       b"}},
      {"a long word is cut", "abcdefgh", 3, {"abc", "def", "gh"}},
      {"a cut user id: each bad byte is one cell", "id \xC3 abcdef", 6, {"id \xC3", "abcdef"}},
      {"bad bytes before a word", "\xE2\x82" "abcd", 3, {"\xE2\x82" "a", "bcd"}},
      {"wide characters take two cells", "日本語テキスト", 6, {"日本語", "テキス", "ト"}},
      {"line breaks kept", "a\n\nb", 5, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = winui::wrapText(c.text, c.width);
    EXPECT_EQ(got, c.lines) << c.name;
    for (const std::string& line : got) EXPECT_LE(winui::textCells(line), c.width) << c.name << ": " << line;
  }
}

TEST(TextLayout, ButtonsCentreTheirLabelsWithEqualPadding) {
  struct Case {
    const char* label;
    int minimum, width;
  };
  for (const Case& c : {Case{"OK", 10, 10}, Case{"&Apply Now", 10, 13}, Case{"&Yes", 10, 11}, Case{"Cancel", 10, 10},
                        Case{"&Test Connect", 10, 16}}) {
    EXPECT_EQ(winui::buttonWidthFor(c.label, c.minimum), c.width) << c.label;
  }
}

}  // namespace
