#include "text_cells.h"

#include <algorithm>
#include <iterator>

namespace tui {

namespace {

struct Range {
  char32_t first, last;
};

// Wide (East Asian Wide and Fullwidth, emoji presentation) characters.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and zero-width characters (the common scripts).
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t cp) {
  const Range* end = ranges + N;
  const Range* it = std::upper_bound(ranges, end, cp, [](char32_t v, const Range& r) { return v < r.first; });
  return it != ranges && cp <= std::prev(it)->last;
}

}  // namespace

Utf8Char decodeUtf8At(const std::string& text, size_t offset) {
  Utf8Char out;
  out.offset = offset;
  out.length = 1;
  out.codePoint = 0xFFFD;
  const unsigned char c = static_cast<unsigned char>(text[offset]);
  if (c < 0x80) {
    out.codePoint = c;
    return out;
  }
  size_t n;
  char32_t cp, min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return out;
  }
  if (offset + n > text.size()) return out;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(text[offset + k]);
    if ((t & 0xC0) != 0x80) return out;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return out;
  out.codePoint = cp;
  out.length = n;
  return out;
}

std::vector<Utf8Char> decodeUtf8(const std::string& text) {
  std::vector<Utf8Char> out;
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8At(text, i);
    out.push_back(c);
    i += c.length;
  }
  return out;
}

int cellWidth(char32_t cp) {
  if (cp < 0x300) return 1;
  if (inRanges(kZeroWidth, cp)) return 0;
  if (inRanges(kWide, cp)) return 2;
  return 1;
}

char32_t displayableCodePoint(char32_t cp, bool unicode) {
  if (cp == U'\t') return U' ';
  if (!unicode) {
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
