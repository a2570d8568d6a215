/*
 * Runs a table of texts, carets and widths through editView and compares the start, the visible
 * text and the cursor column. Each row passes in the start of a supposed earlier draw, so
 * scrolling is tested without drawing twice. Carets and starts are byte offsets while widths and
 * columns are cells: scrolling out one three-byte character gives start 3.
 */
#include "edit_view.h"

#include <gtest/gtest.h>

namespace tui {
namespace {

// In the second row, ten letters go into 5 cells with the caret at the end. The caret needs a
// blank cell of its own, so only 4 letters fit: start 6, "ghij", column 4.
TEST(EditView, ScrollsOnlyAsFarAsTheCaretNeeds) {
  struct Case {
    const char* what;
    std::string text;
    size_t caret;
    int width;
    bool password;
    size_t previousStart;
    bool unicode;
    size_t start;
    std::string visible;
    int cursorColumn;
  } cases[] = {
      {"fits", "abc", 3, 10, false, 0, true, 0, "abc", 3},
      {"caret at the end of a long text", "abcdefghij", 10, 5, false, 0, true, 6, "ghij", 4},
      {"Home after scrolling", "abcdefghij", 0, 5, false, 6, true, 0, "abcde", 0},
      {"left inside the view fills the box", "abcdefghij", 8, 5, false, 6, true, 5, "fghij", 3},
      {"left at the view's edge", "abcdefghij", 5, 5, false, 5, true, 5, "fghij", 0},
      {"left past the view's edge", "abcdefghij", 4, 5, false, 5, true, 4, "efghi", 0},
      {"the view keeps its start", "abcdefghij", 2, 5, false, 1, true, 1, "bcdef", 1},
      {"password", "secret", 6, 4, true, 0, true, 3, "***", 3},
      {"password never shows the text", "s\xC3\xA9" "cret", 2, 10, true, 0, true, 0, "******", 1},
      {"wide characters", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 9, 5, false, 0, true, 3, "\xE6\x9C\xAC\xE8\xAA\x9E", 4},
      {"a wide character under the caret must fit", "a\xE6\x97\xA5\xE6\x9C\xAC", 4, 4, false, 0, true, 1,
       "\xE6\x97\xA5\xE6\x9C\xAC", 2},
      {"caret inside a character", "\xC3\xA9", 1, 5, false, 0, true, 0, "\xC3\xA9", 0},
      {"combining mark takes no cell", "e\xCC\x81x", 4, 3, false, 0, true, 0, "e\xCC\x81x", 2},
      {"ascii terminal: one cell each", "\xE6\x97\xA5\xE6\x9C\xAC", 6, 5, false, 0, false, 0, "\xE6\x97\xA5\xE6\x9C\xAC", 2},
      {"text shrank below the old start", "abc", 3, 10, false, 10, true, 0, "abc", 3},
      {"no room", "abc", 1, 0, false, 0, true, 0, "", 0},
      {"one cell", "abc", 3, 1, false, 0, true, 3, "", 0},
  };
  for (const Case& c : cases) {
    // Rows do not depend on each other, as editView keeps nothing between calls.
    EditView v = editView(c.text, c.caret, c.width, c.password, c.previousStart, c.unicode);
    EXPECT_EQ(v.start, c.start) << c.what;
    EXPECT_EQ(v.visible, c.visible) << c.what;
    EXPECT_EQ(v.cursorColumn, c.cursorColumn) << c.what;
  }
}

}  // namespace
}  // namespace tui
