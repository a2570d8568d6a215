// Text as terminal cells: UTF-8 decoding and the width of each character, for the
// terminal display's pure layout code. Nothing here depends on the process locale, so
// the layout is the same in every host program; the curses adapter checks each wide
// character against the C library before it draws it (see tui_display.cpp).
//
// Plain functions on plain data; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tui {

// One character of a UTF-8 text: its code point (U+FFFD for a malformed sequence),
// where it starts and how many bytes it takes.
struct Utf8Char {
  char32_t codePoint = 0;
  size_t offset = 0;
  size_t length = 0;
};

// Decodes the character at offset (which must be < text.size()). A malformed or cut
// sequence counts as one byte of U+FFFD, so decoding always advances.
Utf8Char decodeUtf8At(const std::string& text, size_t offset);
// All characters of a text, in order.
std::vector<Utf8Char> decodeUtf8(const std::string& text);

// Cells a character takes on the screen: 2 for wide East Asian and emoji characters,
// 0 for combining marks and zero-width characters, 1 otherwise. Control characters
// count 1: they are shown as a replacement (displayableCodePoint).
int cellWidth(char32_t codePoint);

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
