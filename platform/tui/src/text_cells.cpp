/*
 * Turns UTF-8 text into code points and measures or shortens it in terminal cells, counting each
 * character as it will be displayed, replacements included.
 */
#include "text_cells.h"

namespace tui {

std::vector<Utf8Char> decodeUtf8(const std::string& text) {
  std::vector<Utf8Char> out;
  // Progress depends on c.length being at least 1, also for malformed bytes.
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8At(text, i);
    out.push_back(c);
    i += c.length;
  }
  return out;
}

char32_t displayableCodePoint(char32_t cp, bool unicode) {
  if (cp == U'\t') return U' ';
  if (!unicode) {
    // These substitutes come before the general test below, which would turn them all into
    // question marks.
    switch (cp) {
      case U'\u00B7': return U'|';
      case U'\u2190': case U'\u25C4': return U'<';
      case U'\u2192': case U'\u25BA': return U'>';
      case U'\u2191': return U'^';
      case U'\u2193': return U'v';
      case U'\u2026': return U'~';
      default: break;
    }
  }
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
    return unicode ? 0xFFFD : U'?';
  if (!unicode && cp >= 0x80) return U'?';
  return cp;
}

int displayCells(char32_t cp, bool unicode) { return cellWidth(displayableCodePoint(cp, unicode)); }

std::string fitText(const std::string& text, int width, bool unicode) {
  if (width <= 0) return std::string();
  if (textCells(text, unicode) <= width) return text;
  int used = 0;
  size_t end = 0;
  for (const Utf8Char& c : decodeUtf8(text)) {
    int cells = displayCells(c.codePoint, unicode);
    // One cell is kept for the ellipsis: "abcdef" in 4 cells becomes "abc" and the mark. A wide
    // character that would cross the limit is left out whole.
    if (used + cells > width - 1) break;
    used += cells;
    end = c.offset + c.length;
  }
  return text.substr(0, end) + (unicode ? "\u2026" : "~");
}

int textCells(const std::string& text, bool unicode) {
  int cells = 0;
  for (const Utf8Char& c : decodeUtf8(text)) cells += displayCells(c.codePoint, unicode);
  return cells;
}

}  // namespace tui
