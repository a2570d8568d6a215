// Text as terminal cells: how UTF-8 is decoded and how many cells each character takes.
// The dialog manager lays out message boxes and help texts with these, and the terminal
// display draws with the very same, so that a line the layout made never ends up wider
// on the screen (also for malformed UTF-8). Nothing here depends on the process locale.
//
// Plain functions on plain data; any thread.
#pragma once

#include <cstddef>
#include <string>

#include "winui/export.h"

namespace winui {

// One character of a UTF-8 text: its code point (U+FFFD for a malformed sequence),
// where it starts and how many bytes it takes.
struct Utf8Char {
  char32_t codePoint = 0;
  size_t offset = 0;
  size_t length = 0;
};

// Decodes the character at offset (which must be < text.size()). A malformed or cut
// sequence counts as one byte of U+FFFD, so decoding always advances.
WINUI_API Utf8Char decodeUtf8At(const std::string& text, size_t offset);

// Appends the UTF-8 bytes of a code point to out (nothing for a surrogate or a value
// beyond U+10FFFF).
WINUI_API void appendUtf8(std::string* out, char32_t codePoint);

// Cells a character takes on the screen: 2 for wide East Asian and emoji characters,
// 0 for combining marks and zero-width characters, 1 otherwise (control characters
// too: displays show them as a replacement).
WINUI_API int cellWidth(char32_t codePoint);

}  // namespace winui
