// A grid of terminal cells that the display's layout code draws into, and the curses
// adapter copies to the screen. Pure: no curses, no locale, no I/O.
//
// A cell holds one displayed character (already made safe by displayableCodePoint),
// up to two combining marks and a style; the right half of a wide character is a
// continuation cell. Writing over half of a wide character blanks its other half, so
// the grid never holds a broken wide character.
//
// Plain data owned by the caller; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tui {

enum CellAttr : uint8_t {
  kAttrBold = 1,
  kAttrReverse = 2,
  kAttrUnderline = 4,
  kAttrDim = 8,
};

// What a cell is part of; the adapter maps roles to colours (none with NO_COLOR).
enum CellRole : uint8_t {
  kRoleNormal = 0,
  kRoleFrame,         // window borders
  kRoleTitle,         // captions, the active tab
  kRoleDisabled,      // disabled controls
  kRoleField,         // the inside of edit and combo boxes
  kRoleErrorFrame,    // the border of an error message box
  kRoleWarningFrame,  // the border of a warning or question message box
  kRoleShadow,        // the shadow that a popup casts on what lies behind it
  kRoleCount,
};

struct CellStyle {
  uint8_t attrs = 0;
  uint8_t role = kRoleNormal;
  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  char32_t ch = U' ';
  char32_t combining[2] = {0, 0};
  CellStyle style;
  bool continuation = false;  // right half of the wide character to the left
};

// Screen rectangle in cells, right and bottom exclusive.
struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Canvas {
  int width = 0, height = 0;
  bool unicode = true;  // the terminal shows Unicode (else only ASCII is drawn)
  std::vector<Cell> cells;  // width * height, row by row
};

Canvas makeCanvas(int width, int height, bool unicode);
const Cell& cellAt(const Canvas& canvas, int x, int y);

CellRect intersect(const CellRect& a, const CellRect& b);
CellRect canvasRect(const Canvas& canvas);

// Draws one character at (x, y) when it fits inside clip (and the canvas). Returns the
// cells it takes (0 for a combining mark, which joins the character to its left),
// whether or not it was drawn, so that callers can keep counting columns.
int putChar(Canvas& canvas, int x, int y, char32_t codePoint, CellStyle style, const CellRect& clip);
// Draws a UTF-8 text from column x; returns the column after it. Cells beyond clip are
// not drawn (a wide character that would be cut is left out).
int putText(Canvas& canvas, int x, int y, const std::string& text, CellStyle style, const CellRect& clip);
// Fills a rectangle with blanks of the style.
void fillRect(Canvas& canvas, const CellRect& rect, CellStyle style);
// Draws a single-line border along the edges of rect (box characters, or + - | on a
// terminal without Unicode).
void drawBox(Canvas& canvas, const CellRect& rect, CellStyle style, const CellRect& clip);
// A horizontal line from x to right (exclusive) at row y; with joints when the ends
// meet a border (├ ┤).
void drawRule(Canvas& canvas, int left, int right, int y, CellStyle style, bool joints, const CellRect& clip);

// The text of row y as UTF-8 (continuation cells left out), for tests and notices.
std::string canvasRow(const Canvas& canvas, int y);

}  // namespace tui
