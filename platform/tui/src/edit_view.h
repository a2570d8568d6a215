// The visible part of a one-line edit box: which characters of the value fit into the
// box's width, starting where, and in which column the cursor stands. The box scrolls
// only as far as needed to keep the caret in view (like every text field), so the
// display remembers the start between two draws and passes it back in.
//
// Pure function on plain data; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace tui {

struct EditView {
  size_t start = 0;       // byte offset of the first visible character
  std::string visible;    // what is drawn (UTF-8; '*' per character in a password box)
  int cursorColumn = 0;   // cells from the left edge of the box to the caret
  bool moreLeft = false;  // characters before the visible part are scrolled out
  bool moreRight = false; // characters after it do not fit
};

// text: the value (UTF-8); caret: the caret's byte offset (a caret inside a character
// counts as standing before it); width: the box's width in cells; previousStart: the
// start of the last draw (0 the first time); unicode: whether the terminal shows
// Unicode (else non-ASCII characters take one cell, drawn as '?').
EditView editView(const std::string& text, size_t caret, int width, bool password, size_t previousStart,
                  bool unicode);

}  // namespace tui
