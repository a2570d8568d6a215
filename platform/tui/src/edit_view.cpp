#include "edit_view.h"

#include <algorithm>
#include <vector>

#include "text_cells.h"

namespace tui {

namespace {

// Index of the character that the byte offset falls into (chars.size() at the end).
size_t charIndexOf(const std::vector<Utf8Char>& chars, size_t offset) {
  for (size_t i = 0; i < chars.size(); ++i)
    if (offset < chars[i].offset + chars[i].length) return i;
  return chars.size();
}

}  // namespace

EditView editView(const std::string& text, size_t caret, int width, bool password, size_t previousStart,
                  bool unicode) {
  EditView view;
  if (width <= 0) return view;
  const std::vector<Utf8Char> chars = decodeUtf8(text);
  const size_t n = chars.size();
  std::vector<int> cells(n);
  for (size_t i = 0; i < n; ++i) cells[i] = password ? 1 : displayCells(chars[i].codePoint, unicode);
  auto span = [&](size_t from, size_t to) {
    int sum = 0;
    for (size_t i = from; i < to; ++i) sum += cells[i];
    return sum;
  };
  // The cells the caret needs: the character under it, or one blank after the text.
  auto caretCells = [&](size_t at) { return at < n ? std::max(1, cells[at]) : 1; };

  const size_t caretIndex = charIndexOf(chars, caret);
  size_t start = charIndexOf(chars, previousStart);
  if (start > caretIndex) start = caretIndex;
  // Scroll right until the caret fits.
  while (start < caretIndex && span(start, caretIndex) + caretCells(caretIndex) > width) ++start;
  // Scroll back left while that still shows the caret and fills the box (after text was
  // deleted at the end, for example).
  while (start > 0) {
    const int needed = span(start - 1, n) + (caretIndex == n ? 1 : 0);
    if (needed > width || span(start - 1, caretIndex) + caretCells(caretIndex) > width) break;
    --start;
  }
  // A combining mark never starts the view on its own.
  while (start > 0 && start < n && cells[start] == 0 && !password) --start;

  int used = 0;
  view.moreLeft = start > 0;
  for (size_t i = start; i < n; ++i) {
    if (used + cells[i] > width) {
      view.moreRight = true;
      break;
    }
    if (password) view.visible.push_back('*');
    else view.visible.append(text, chars[i].offset, chars[i].length);
    used += cells[i];
  }
  view.start = start < n ? chars[start].offset : text.size();
  view.cursorColumn = span(start, caretIndex);
  if (view.cursorColumn > width - 1) view.cursorColumn = width - 1;
  return view;
}

}  // namespace tui
