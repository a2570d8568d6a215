#include "text_layout.h"

#include <wchar.h>

namespace winui {

namespace {
size_t sequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

int decode(const std::string& s, size_t i, size_t n) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (n == 1) return c;
  int cp = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

int cellsOf(int cp) {
  // Wide characters of East Asian scripts take two cells.
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
      (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD))
    return 2;
  return 1;
}
}  // namespace

int textCells(const std::string& text) {
  int cells = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
    if (i + n > text.size()) n = text.size() - i;
    cells += cellsOf(decode(text, i, n));
    i += n;
  }
  return cells;
}

std::vector<std::string> wrapText(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width < 1) width = 1;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    int lineCells = 0;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', i);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::string word = paragraph.substr(i, wordEnd - i);
      int wordCells = textCells(word);
      if (!line.empty() && lineCells + 1 + wordCells > width) {
        lines.push_back(line);
        line.clear();
        lineCells = 0;
      }
      while (wordCells > width) {
        // Cut a word that does not fit a whole line.
        std::string head;
        int headCells = 0;
        size_t k = 0;
        while (k < word.size()) {
          size_t n = sequenceLength(static_cast<unsigned char>(word[k]));
          int c = cellsOf(decode(word, k, n));
          if (headCells + c > width) break;
          head += word.substr(k, n);
          headCells += c;
          k += n;
        }
        if (k == 0) k = sequenceLength(static_cast<unsigned char>(word[0]));
        if (!line.empty()) {
          lines.push_back(line);
          line.clear();
          lineCells = 0;
        }
        lines.push_back(head.empty() ? word.substr(0, k) : head);
        word = word.substr(k);
        wordCells = textCells(word);
      }
      if (!word.empty()) {
        if (!line.empty()) {
          line += ' ';
          ++lineCells;
        }
        line += word;
        lineCells += wordCells;
      }
      i = wordEnd + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace winui
