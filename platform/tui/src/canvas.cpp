/*
 * Draws characters, text, fills, boxes and rules into a canvas's grid of cells and reads rows back
 * as text. Every drawing function goes through putChar, which picks the displayable character,
 * clips it and keeps wide characters whole, so those rules stand in one place. putChar limits the
 * clip to the canvas, so callers may pass coordinates outside it. cellRef and cellAt do no such
 * check and need a position inside the grid.
 */
#include "canvas.h"

#include <algorithm>

#include "text_cells.h"

namespace tui {

namespace {

Cell& cellRef(Canvas& c, int x, int y) { return c.cells[static_cast<size_t>(y) * c.width + x]; }

bool inside(const CellRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Before (x, y) is written: a wide character that this cell is half of loses its other half.
void breakWideAt(Canvas& c, int x, int y) {
  // With a wide character in columns 4 and 5, a write to 5 blanks column 4 and its marks, and a
  // write to 4 turns column 5 into a plain blank. The cell at (x, y) itself is left for the caller
  // to overwrite.
  Cell& cell = cellRef(c, x, y);
  if (cell.continuation && x > 0) {
    Cell& head = cellRef(c, x - 1, y);
    head.ch = U' ';
    head.combining[0] = head.combining[1] = 0;
  }
  if (!cell.continuation && x + 1 < c.width && cellRef(c, x + 1, y).continuation) {
    Cell& tail = cellRef(c, x + 1, y);
    tail.continuation = false;
    tail.ch = U' ';
  }
}


}  // namespace

Canvas makeCanvas(int width, int height, bool unicode) {
  Canvas c;
  // A negative size becomes 0, which gives an empty grid where every draw is clipped away.
  c.width = std::max(0, width);
  c.height = std::max(0, height);
  c.unicode = unicode;
  c.cells.assign(static_cast<size_t>(c.width) * c.height, Cell{});
  return c;
}

const Cell& cellAt(const Canvas& canvas, int x, int y) {
  return canvas.cells[static_cast<size_t>(y) * canvas.width + x];
}

CellRect intersect(const CellRect& a, const CellRect& b) {
  CellRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give an empty one, never a negative size: columns 0 to 3 and 5 to
  // 9 give left 5 and right 3, which is raised to 5.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

CellRect canvasRect(const Canvas& canvas) { return CellRect{0, 0, canvas.width, canvas.height}; }

int putChar(Canvas& canvas, int x, int y, char32_t codePoint, CellStyle style, const CellRect& clipIn) {
  const CellRect clip = intersect(clipIn, canvasRect(canvas));
  const char32_t shown = displayableCodePoint(codePoint, canvas.unicode);
  // Measured on the character shown, since a replacement may take a different number of cells than
  // the original.
  const int width = cellWidth(shown);
  if (width == 0) {
    // A combining mark joins the character drawn to its left.
    int hx = x - 1;
    if (!inside(clip, hx, y)) return 0;
    // The cell to the left may be the right half of a wide character; marks are kept in its left
    // half.
    if (cellRef(canvas, hx, y).continuation && hx > 0) --hx;
    Cell& head = cellRef(canvas, hx, y);
    if (head.ch == U' ') return 0;
    // Marks fill the slots in order; a third one finds none free and is dropped.
    for (char32_t& slot : head.combining) {
      if (slot == 0) {
        slot = shown;
        break;
      }
    }
    return 0;
  }
  // Both ends must be inside, so a wide character at the last column of the clip is left out whole
  // but still counts 2 columns.
  if (!inside(clip, x, y) || !inside(clip, x + width - 1, y)) return width;
  breakWideAt(canvas, x, y);
  // Both calls must come before the cells are reset, because they read the old continuation flags.
  if (width == 2) breakWideAt(canvas, x + 1, y);
  Cell& cell = cellRef(canvas, x, y);
  cell = Cell{};
  cell.ch = shown;
  cell.style = style;
  if (width == 2) {
    Cell& tail = cellRef(canvas, x + 1, y);
    tail = Cell{};
    tail.style = style;
    tail.continuation = true;
  }
  return width;
}

int putText(Canvas& canvas, int x, int y, const std::string& text, CellStyle style, const CellRect& clip) {
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8At(text, i);
    // Characters that are clipped still move x: "abcd" from column -2 shows "cd" in columns 0 and
    // 1 and returns 2.
    x += putChar(canvas, x, y, c.codePoint, style, clip);
    i += c.length;
  }
  return x;
}

void fillRect(Canvas& canvas, const CellRect& rect, CellStyle style) {
  const CellRect r = intersect(rect, canvasRect(canvas));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) putChar(canvas, x, y, U' ', style, r);
}

void drawBox(Canvas& canvas, const CellRect& rect, CellStyle style, const CellRect& clip) {
  // Below two cells each way the corners would fall on each other, so nothing is drawn.
  if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2) return;
  const bool u = canvas.unicode;
  const int l = rect.left, r = rect.right - 1, t = rect.top, b = rect.bottom - 1;
  for (int x = l + 1; x < r; ++x) {
    putChar(canvas, x, t, u ? U'─' : U'-', style, clip);
    putChar(canvas, x, b, u ? U'─' : U'-', style, clip);
  }
  for (int y = t + 1; y < b; ++y) {
    putChar(canvas, l, y, u ? U'│' : U'|', style, clip);
    putChar(canvas, r, y, u ? U'│' : U'|', style, clip);
  }
  putChar(canvas, l, t, u ? U'┌' : U'+', style, clip);
  putChar(canvas, r, t, u ? U'┐' : U'+', style, clip);
  putChar(canvas, l, b, u ? U'└' : U'+', style, clip);
  putChar(canvas, r, b, u ? U'┘' : U'+', style, clip);
}

void drawRule(Canvas& canvas, int left, int right, int y, CellStyle style, bool joints, const CellRect& clip) {
  const bool u = canvas.unicode;
  for (int x = left; x < right; ++x) putChar(canvas, x, y, u ? U'─' : U'-', style, clip);
  // The joints replace line ends already drawn, and need two separate cells.
  if (joints && right - left >= 2) {
    putChar(canvas, left, y, u ? U'├' : U'+', style, clip);
    putChar(canvas, right - 1, y, u ? U'┤' : U'+', style, clip);
  }
}

std::string canvasRow(const Canvas& canvas, int y) {
  std::string out;
  if (y < 0 || y >= canvas.height) return out;
  for (int x = 0; x < canvas.width; ++x) {
    const Cell& c = cellAt(canvas, x, y);
    if (c.continuation) continue;
    winui::appendUtf8(&out, c.ch);
    for (char32_t m : c.combining)
      if (m) winui::appendUtf8(&out, m);
  }
  return out;
}

}  // namespace tui
