#include "text_layout.h"

#include <algorithm>

#include "winui/text_cells.h"

namespace winui {

namespace {

// A tab becomes blanks up to the next multiple of eight cells.
std::string expandTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return line;
  std::string out;
  int column = 0;
  for (size_t i = 0; i < line.size();) {
    Utf8Char c = decodeUtf8At(line, i);
    if (c.codePoint == U'\t') {
      do {
        out.push_back(' ');
        ++column;
      } while (column % 8 != 0);
    } else {
      out.append(line, i, c.length);
      column += cellWidth(c.codePoint);
    }
    i += c.length;
  }
  return out;
}

// Appends the lines of one paragraph (no line feed in it). Words are broken at blanks;
// the blanks between two words on one line are kept as they are (columns of a table
// stay in place); a word wider than the line is cut at a character boundary.
void wrapParagraph(const std::string& paragraph, int width, std::vector<std::string>* lines) {
  std::string line;
  int lineCells = 0;
  size_t i = 0;
  while (i < paragraph.size()) {
    // The blanks before the next word, then the word.
    size_t wordStart = paragraph.find_first_not_of(' ', i);
    if (wordStart == std::string::npos) break;
    const std::string blanks = paragraph.substr(i, wordStart - i);
    size_t wordEnd = paragraph.find(' ', wordStart);
    if (wordEnd == std::string::npos) wordEnd = paragraph.size();
    std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
    int wordCells = textCells(word);
    // Blanks at the start of a continuation line are dropped; the paragraph's own
    // indentation is kept.
    const bool continuation = line.empty() && !lines->empty();
    const int blankCells = continuation ? 0 : static_cast<int>(blanks.size());
    if (!line.empty() && lineCells + blankCells + wordCells > width) {
      lines->push_back(line);
      line.clear();
      lineCells = 0;
    } else if (blankCells > 0) {
      line += blanks;
      lineCells += blankCells;
    }
    while (lineCells + wordCells > width) {
      // Cut a word that does not fit a whole line.
      std::string head;
      int headCells = 0;
      size_t k = 0;
      while (k < word.size()) {
        Utf8Char c = decodeUtf8At(word, k);
        const int cells = cellWidth(c.codePoint);
        if (lineCells + headCells + cells > width) break;
        head.append(word, k, c.length);
        headCells += cells;
        k += c.length;
      }
      if (k == 0 && line.empty()) {
        k = decodeUtf8At(word, 0).length;  // a character wider than the line
        head = word.substr(0, k);
      }
      lines->push_back(line + head);
      line.clear();
      lineCells = 0;
      word = word.substr(k);
      wordCells = textCells(word);
    }
    line += word;
    lineCells += wordCells;
    i = wordEnd;
  }
  lines->push_back(line);
}

}  // namespace

int textCells(const std::string& text) {
  int cells = 0;
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8At(text, i);
    cells += cellWidth(c.codePoint);
    i += c.length;
  }
  return cells;
}

int buttonWidthFor(const std::string& label, int minimum) {
  int cells = 0;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && ++i >= label.size()) break;
    if ((static_cast<unsigned char>(label[i]) & 0xC0) != 0x80) ++cells;
  }
  int width = std::max(minimum, cells + 4);
  if ((width - cells) % 2 != 0) ++width;
  return width;
}

std::vector<std::string> wrapText(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width < 1) width = 1;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::vector<std::string> own;
    wrapParagraph(expandTabs(paragraph), width, &own);
    lines.insert(lines.end(), own.begin(), own.end());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace winui
