// Text as terminal cells for the terminal display's pure layout code: the decoding and
// cell widths of the dialog manager (winui/text_cells.h), so that its line breaks fit
// what is drawn, and what is drawn for each character. Nothing here depends on the
// process locale, so the layout is the same in every host program; the curses adapter
// checks each wide character against the C library before it draws it (see
// tui_display.cpp).
//
// Plain functions on plain data; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "winui/text_cells.h"

namespace tui {

using winui::decodeUtf8At;
using winui::Utf8Char;

// All characters of a text, in order.
std::vector<Utf8Char> decodeUtf8(const std::string& text);

using winui::cellWidth;

// What is drawn for a character. A tab is a blank. Other control characters (C0, DEL,
// C1) would reach the terminal as commands, so they are replaced by U+FFFD; on a
// terminal without Unicode the few symbols the display itself uses (· ← → ↑ ↓ ◄ ► …)
// become ASCII look-alikes and everything else outside ASCII becomes '?'.
char32_t displayableCodePoint(char32_t codePoint, bool unicode);

// Cells the displayed form of a character takes (cellWidth of displayableCodePoint).
int displayCells(char32_t codePoint, bool unicode);

// Cells a UTF-8 text takes when displayed (combining marks take none).
int textCells(const std::string& text, bool unicode);

// The text cut to at most width cells, ending in an ellipsis (~ without Unicode) when
// it had to be cut.
std::string fitText(const std::string& text, int width, bool unicode);

}  // namespace tui
