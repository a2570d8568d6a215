#include "common/char_class.h"

#include <cctype>

#include "kqutl16/mds.h"
#include "winui/windows.h"

static size_t rawCharLength(unsigned char lead) {
  if (mdsCodePageModeOfThread() == mdsModeUtf8) {
    if (lead >= 0xF0) return 1;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  return IsDBCSLeadByte(lead) ? 2 : 1;
}

size_t charLength(const char* text) {
  size_t n = rawCharLength(static_cast<unsigned char>(text[0]));
  // A character cut short by the terminator is stepped over byte by byte, so that no
  // caller steps past the end of the text.
  for (size_t i = 1; i < n; ++i)
    if (text[i] == '\0') return 1;
  return n;
}

bool isSpaceChar(const char* text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (std::isspace(c)) return true;
  return c == 0x81 && static_cast<unsigned char>(text[1]) == 0x40 && IsDBCSLeadByte(0x81);
}
