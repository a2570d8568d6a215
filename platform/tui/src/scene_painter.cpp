/*
 * Turns a Scene into canvas cells and, in the same pass, collects what input handling needs later:
 * the cursor position and the cell ranges of edit boxes and list rows. paintScene clears the
 * canvas, checks the size and paints the windows in order, so later ones cover earlier ones and
 * the last one has the input. paintWindow hands each control to its painter with a WindowContext
 * that limits where it may draw. Layout is computed from a control's full rectangle and clipping
 * is applied separately, so a partly hidden control keeps its alignment. Edit scroll positions
 * live in PaintState, which the caller must pass again on the next draw.
 */
#include "scene_painter.h"

#include <algorithm>

#include "edit_view.h"
#include "text_cells.h"

namespace tui {

using winui::Scene;
using winui::SceneControl;
using winui::SceneWindow;

namespace {

constexpr CellStyle kNormal{};
constexpr CellStyle kFrame{0, kRoleFrame};
constexpr CellStyle kTitle{kAttrBold, kRoleTitle};
constexpr CellStyle kDisabled{kAttrDim, kRoleDisabled};
constexpr CellStyle kShadow{0, kRoleShadow};

// The mark that stands for a disabled control's brackets and the filling of its field.
char32_t disabledMark(const Canvas& canvas) { return canvas.unicode ? U'\u00B7' : U'.'; }

// Fills the cells of a row from x to right (exclusive) that still hold blanks with mark.
void fillBlanks(Canvas& canvas, int x, int right, int y, char32_t mark, CellStyle style, const CellRect& clip) {
  // Runs after the text has been drawn, since it looks for cells that are still blank; blanks
  // inside the text get the mark as well. Continuation cells are left alone, so a wide character
  // stays whole.
  for (; x < right; ++x) {
    // cellAt is called before putChar can clip, so the coordinates have to be checked against the
    // canvas here.
    if (x < 0 || x >= canvas.width || y < 0 || y >= canvas.height) continue;
    if (cellAt(canvas, x, y).ch == U' ' && !cellAt(canvas, x, y).continuation) putChar(canvas, x, y, mark, style, clip);
  }
}

// Where the cursor rests when the control has the focus (also when it is not shown).
void noteFocus(PaintResult& result, bool focused, int x, int y) {
  // Leaving the result untouched keeps the position noted earlier, at first the default that
  // paintWindow sets for the window with the input.
  if (!focused) return;
  result.cursorX = x;
  result.cursorY = y;
}

// Right and bottom remain exclusive, so a width is right - left throughout.
CellRect toCells(const RECT& r) { return CellRect{r.left, r.top, r.right, r.bottom}; }

CellStyle withFocus(CellStyle s, bool focused) {
  if (focused) s.attrs |= kAttrReverse;
  return s;
}

// Draws a resolved label; the accelerator letter is underlined.
int putLabel(Canvas& canvas, int x, int y, const LabelText& label, CellStyle style, const CellRect& clip) {
  // i counts bytes, as label.accelerator does, while x counts columns. In "éO" the O is at byte 2
  // but in column 1. An accelerator of npos matches no byte, so nothing is underlined.
  for (size_t i = 0; i < label.text.size();) {
    Utf8Char c = decodeUtf8At(label.text, i);
    CellStyle s = style;
    if (i == label.accelerator) s.attrs |= kAttrUnderline;
    x += putChar(canvas, x, y, c.codePoint, s, clip);
    i += c.length;
  }
  // The column after the label, which paintGroupBox uses to place its closing blank.
  return x;
}

// Yields at least one line: an empty text gives one empty line and "a\n" gives "a" and "". A
// carriage return before the line break is dropped, so "a\r\nb" gives "a" and "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Breaks one line into pieces of at most width cells, at a blank where there is one.
void wrapLine(const std::string& line, int width, bool unicode, std::vector<std::string>* out) {
  // A line that fits is passed on untouched, even an empty one, so blank lines between paragraphs
  // survive.
  if (width <= 0 || textCells(line, unicode) <= width) {
    out->push_back(line);
    return;
  }
  std::vector<Utf8Char> chars = decodeUtf8(line);
  size_t begin = 0;
  while (begin < chars.size()) {
    // Takes as many characters as fit, then backs up to the last blank if text remains. With width
    // 6, "one two six" first takes "one tw", backs up to the blank at index 3 and emits "one";
    // "two" and "six" follow.
    int used = 0;
    size_t end = begin, lastBlank = std::string::npos;
    while (end < chars.size() && used + displayCells(chars[end].codePoint, unicode) <= width) {
      used += displayCells(chars[end].codePoint, unicode);
      if (chars[end].codePoint == U' ') lastBlank = end;
      ++end;
    }
    // Takes one character even though it doesn't fit; otherwise begin would not move and the loop
    // would not end.
    if (end == begin) end = begin + 1;  // a character wider than the line
    size_t cut = end;
    // The rest of the line needs no cut when it fits completely. A blank at begin itself is no use
    // as a cut, since the piece would be empty.
    if (end < chars.size() && lastBlank != std::string::npos && lastBlank > begin) cut = lastBlank;
    size_t from = chars[begin].offset;
    size_t to = cut < chars.size() ? chars[cut].offset : line.size();
    out->push_back(line.substr(from, to - from));
    // The blanks at the break belong to neither piece, so the next one starts with its first
    // visible character.
    begin = cut;
    while (begin < chars.size() && chars[begin].codePoint == U' ') ++begin;
  }
}

// What a control's painter must know about its surroundings. paintWindow makes one for the window
// and a second with a smaller interior for controls on a clipped page; window is borrowed for the
// duration of that call.
struct WindowContext {
  const SceneWindow* window = nullptr;
  CellRect interior;  // inside the border
  bool hasInput = false;
  bool literalText = false;  // message boxes and help: no & marks
};

void paintStatic(Canvas& canvas, const WindowContext& wc, const SceneControl& c) {
  const CellRect r = toCells(c.rect);
  const CellRect clip = intersect(r, wc.interior);
  const int width = r.right - r.left, height = r.bottom - r.top;
  CellStyle style = c.enabled ? kNormal : kDisabled;
  // A label of several rows shows several lines, whether or not it says MULTILINE.
  const bool multiline = c.multiline || height > 1;
  std::vector<std::string> lines;
  if (multiline) {
    for (const std::string& line : splitLines(c.text)) wrapLine(line, width, canvas.unicode, &lines);
  } else {
    // A single row has no place for a second line, so line breaks become blanks and the text stays
    // in one piece.
    std::string one = c.text;
    std::replace(one.begin(), one.end(), '\n', ' ');
    lines.push_back(one);
  }
  size_t first = 0;
  if (multiline && wc.window->kind == winui::kSceneHelp) {
    // For the help viewer, caret holds the first row to show. It is limited so that the last page
    // stays full: with 30 lines and height 10, a caret of 25 gives row 20. The comparison comes
    // first because the unsigned subtraction would wrap around for a short text.
    size_t maxFirst = lines.size() > static_cast<size_t>(height) ? lines.size() - height : 0;
    first = std::min(c.caret, maxFirst);
    const bool u = canvas.unicode;
    // The arrows stand one column right of the control, so they are clipped to the window's
    // interior; the control's own clip would remove them.
    if (first > 0) putChar(canvas, r.right, r.top, u ? U'↑' : U'^', kFrame, wc.interior);
    if (first + height < lines.size()) putChar(canvas, r.right, r.bottom - 1, u ? U'↓' : U'v', kFrame, wc.interior);
  }
  for (int row = 0; row < height && first + row < lines.size(); ++row) {
    LabelText label = wc.literalText ? LabelText{lines[first + row], std::string::npos}
                                     : resolveAccelerator(lines[first + row]);
    int cells = textCells(label.text, canvas.unicode);
    int x = r.left;
    // With width 10 and 4 cells of text, centred text starts 3 columns in and right-aligned text
    // 6. A text wider than the control starts at its left edge and loses its end to the clip.
    if (c.centered) x = r.left + std::max(0, (width - cells) / 2);
    else if (c.rightAligned) x = r.left + std::max(0, width - cells);
    putLabel(canvas, x, r.top + row, label, style, clip);
  }
}

void paintGroupBox(Canvas& canvas, const WindowContext& wc, const SceneControl& c) {
  const CellRect r = toCells(c.rect);
  CellStyle style = c.enabled ? kNormal : kDisabled;
  drawBox(canvas, r, style, wc.interior);
  if (c.text.empty()) return;
  LabelText label = resolveAccelerator(c.text);
  // Leaves out both corners, so a long title cannot overwrite them. The title and its two blanks
  // are drawn over the top edge, which is why the box comes first.
  CellRect clip = intersect(CellRect{r.left + 1, r.top, r.right - 1, r.top + 1}, wc.interior);
  int x = putChar(canvas, r.left + 1, r.top, U' ', style, clip) + r.left + 1;
  x = putLabel(canvas, x, r.top, label, style, clip);
  putChar(canvas, x, r.top, U' ', style, clip);
}

// The brackets that mark a field stand in the free cells beside it, inside the window.
void putFieldBrackets(Canvas& canvas, const WindowContext& wc, const CellRect& r, CellStyle style) {
  // Both brackets lie outside r, so they are clipped to the interior and not to the field.
  putChar(canvas, r.left - 1, r.top, U'[', style, wc.interior);
  putChar(canvas, r.right, r.top, U']', style, wc.interior);
}

CellStyle fieldStyle(const SceneControl& c, bool focused) {
  // Disabled wins over focus, so a disabled field is never shown reversed.
  if (!c.enabled) return kDisabled;
  CellStyle s{kAttrUnderline, kRoleField};
  // Replaces the underline instead of adding to it.
  if (focused) s.attrs = kAttrReverse;
  return s;
}

void paintEdit(Canvas& canvas, const WindowContext& wc, const SceneControl& c, PaintState& state,
               PaintResult& result) {
  const CellRect r = toCells(c.rect);
  const CellRect clip = intersect(r, wc.interior);
  const bool focused = c.focused && wc.hasInput;
  const CellStyle style = fieldStyle(c, focused);
  const CellStyle bracketStyle = c.enabled ? (focused ? kTitle : kNormal) : kDisabled;
  putFieldBrackets(canvas, wc, r, bracketStyle);
  // The fill gives the unused part of the field its style too, and has to precede the text it
  // would otherwise erase.
  fillRect(canvas, clip, style);
  noteFocus(result, focused, r.left, r.top);
  if (c.multiline) {
    // A multi-line password box is painted as if it were empty.
    std::vector<std::string> lines = splitLines(c.password ? std::string() : c.text);
    for (int row = 0; row < r.bottom - r.top && row < static_cast<int>(lines.size()); ++row)
      putText(canvas, r.left, r.top + row, lines[row], style, clip);
    if (!c.enabled)
      for (int y = r.top; y < r.bottom; ++y) fillBlanks(canvas, r.left, r.right, y, disabledMark(canvas), style, clip);
    // Multi-line boxes end here: they have no remembered scroll position, no visible cursor and no
    // EditHit. Their focus position is the top left cell noted above.
    return;
  }
  // The start of the last draw goes into editView along with the caret, and the start it settles
  // on is stored for the next draw.
  size_t previous = 0;
  if (focused) {
    auto it = state.editStart.find(c.handle);
    if (it != state.editStart.end()) previous = it->second;
  }
  // A box without the focus shows the start of its text.
  EditView view = editView(c.text, focused ? c.caret : 0, r.right - r.left, c.password, previous, canvas.unicode);
  // Once the box loses the focus, or its window loses the input to a popup, its entry goes. The
  // next focus therefore begins with a previous start of 0, and the map doesn't collect old
  // handles.
  if (focused) state.editStart[c.handle] = view.start;
  else state.editStart.erase(c.handle);
  putText(canvas, r.left, r.top, view.visible, style, clip);
  if (!c.enabled) fillBlanks(canvas, r.left, r.right, r.top, disabledMark(canvas), style, clip);
  const bool u = canvas.unicode;
  // Drawn after putFieldBrackets, because each arrow replaces the bracket on its side.
  if (view.moreLeft) putChar(canvas, r.left - 1, r.top, u ? U'\u25C4' : U'<', bracketStyle, wc.interior);
  if (view.moreRight) putChar(canvas, r.right, r.top, u ? U'\u25BA' : U'>', bracketStyle, wc.interior);
  if (focused && c.enabled) {
    result.cursorVisible = true;
    result.cursorX = r.left + view.cursorColumn;
    result.cursorY = r.top;
  }
  // Only the window with the input offers its edit boxes to the mouse, so a click cannot reach a
  // box behind a popup.
  if (wc.hasInput && c.enabled && !c.password) {
    // The caret offset at each column: before the character drawn there, at the end
    // after the text.
    EditHit hit{r.top, r.left, {}};
    const int width = r.right - r.left;
    // Columns and bytes advance separately. A box 6 wide showing "a世b" from start 0 gets the
    // offsets 0, 1, 1, 4, 5, 5: both cells of the wide character map to its first byte, and the
    // cells past the text map to its end.
    size_t offset = view.start;
    for (const Utf8Char& ch : decodeUtf8(view.visible)) {
      const int cells = displayCells(ch.codePoint, canvas.unicode);
      for (int k = 0; k < cells && static_cast<int>(hit.offsets.size()) < width; ++k) hit.offsets.push_back(offset);
      offset += ch.length;
    }
    while (static_cast<int>(hit.offsets.size()) < width) hit.offsets.push_back(offset);
    result.editHits.push_back(std::move(hit));
  }
}

void paintButton(Canvas& canvas, const WindowContext& wc, const SceneControl& c, PaintResult& result) {
  const CellRect r = toCells(c.rect);
  // A button uses its first row only, however tall its rectangle is.
  const CellRect clip = intersect(CellRect{r.left, r.top, r.right, r.top + 1}, wc.interior);
  const bool focused = c.focused && wc.hasInput;
  CellStyle style = c.enabled ? kNormal : kDisabled;
  if (c.isDefault && c.enabled) style.attrs |= kAttrBold;
  style = withFocus(style, focused && c.enabled);
  fillRect(canvas, clip, style);
  LabelText label = resolveAccelerator(c.text);
  // A disabled button shows no underlined letter, and disabled check boxes follow the same rule.
  if (!c.enabled) label.accelerator = std::string::npos;
  // For a default button with a 6-cell label, width 10 has room for << and >> inside, widths 8 and
  // 9 get single brackets inside, and width 7 or less moves double brackets outside.
  const int width = r.right - r.left, cells = textCells(label.text, canvas.unicode);
  std::u32string open, close;
  if (!c.enabled) open = close = std::u32string(1, disabledMark(canvas));
  else if (c.isDefault && cells + 4 <= width) open = U"<<", close = U">>";
  else open = U"<", close = U">";
  int bracket = static_cast<int>(open.size());
  int left = r.left, right = r.right - bracket;
  if (cells + 2 * bracket > width) {
    // The label fills the button: its brackets stand in the free cells beside it, the
    // default's double ones too, so that the marker still shows which button Enter presses.
    if (c.isDefault && c.enabled) open = U"<<", close = U">>";
    // With the brackets outside, the label may use the full width. They then end just before
    // r.left and begin at r.right.
    bracket = 0;
    left = r.left - static_cast<int>(open.size());
    right = r.right;
  }
  // May lie beside the button, so the interior is the limit here, while the label keeps to the
  // button's own clip.
  for (size_t i = 0; i < open.size(); ++i) putChar(canvas, left + static_cast<int>(i), r.top, open[i], style, wc.interior);
  for (size_t i = 0; i < close.size(); ++i) putChar(canvas, right + static_cast<int>(i), r.top, close[i], style, wc.interior);
  const int inner = width - 2 * bracket;
  // With width 10, 2 cells of label and double brackets, 6 cells remain between the brackets and
  // the label starts at r.left + 4.
  const int x = r.left + bracket + std::max(0, (inner - cells) / 2);
  putLabel(canvas, x, r.top, label, style, clip);
  // A disabled button can still hold the focus position, although it isn't drawn reversed.
  noteFocus(result, focused, x, r.top);
}

void paintCheck(Canvas& canvas, const WindowContext& wc, const SceneControl& c, bool radio, PaintResult& result) {
  const CellRect r = toCells(c.rect);
  const CellRect clip = intersect(CellRect{r.left, r.top, r.right, r.top + 1}, wc.interior);
  // Unlike a button, a disabled check box with the focus doesn't note a cursor position.
  const bool focused = c.focused && wc.hasInput && c.enabled;
  CellStyle style = withFocus(c.enabled ? kNormal : kDisabled, focused);
  // The state is drawn for disabled boxes too; just the brackets around it change.
  const char32_t state = c.checked ? (radio ? U'*' : U'x') : U' ';
  const char32_t open = c.enabled ? (radio ? U'(' : U'[') : disabledMark(canvas);
  const char32_t close = c.enabled ? (radio ? U')' : U']') : disabledMark(canvas);
  int x = r.left;
  for (char32_t ch : {open, state, close, U' '}) x += putChar(canvas, x, r.top, ch, style, clip);
  LabelText label = resolveAccelerator(c.text);
  if (!c.enabled) label.accelerator = std::string::npos;
  putLabel(canvas, x, r.top, label, style, clip);
  // The cursor rests on the state mark between the brackets.
  noteFocus(result, focused, r.left + 1, r.top);
}

void paintCombo(Canvas& canvas, const WindowContext& wc, const SceneControl& c, PaintResult& result) {
  const CellRect r = toCells(c.rect);
  const CellRect clip = intersect(CellRect{r.left, r.top, r.right, r.top + 1}, wc.interior);
  const bool focused = c.focused && wc.hasInput;
  const CellStyle style = fieldStyle(c, focused);
  putFieldBrackets(canvas, wc, r, c.enabled ? (focused ? kTitle : kNormal) : kDisabled);
  fillRect(canvas, clip, style);
  const int width = r.right - r.left;
  std::string value;
  // A selection of -1 or one past the items leaves the value empty, so the box is drawn blank.
  if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size())) value = c.items[c.selected];
  CellRect valueClip = clip;
  // The last two columns hold a gap and the arrow: at width 10 the value may use columns 0 to 7
  // and the arrow stands in column 9. A box narrower than 3 gives all its cells to the value and
  // shows no arrow.
  if (width >= 3) {
    valueClip.right = std::min(valueClip.right, r.right - 2);
    if (c.enabled) putChar(canvas, r.right - 1, r.top, c.dropped ? U'^' : U'v', style, clip);
  }
  putText(canvas, r.left, r.top, value, style, valueClip);
  if (!c.enabled) fillBlanks(canvas, r.left, r.right, r.top, disabledMark(canvas), style, clip);
  noteFocus(result, focused, r.left, r.top);
}

// The open list of a combo box, drawn over everything below (or above) the box.
void paintList(Canvas& canvas, const SceneControl& c, PaintResult& result) {
  const CellRect r = toCells(c.rect);
  int widest = r.right - r.left;
  for (const std::string& item : c.items) widest = std::max(widest, textCells(item, canvas.unicode));
  const int boxWidth = std::min(widest + 2, canvas.width);
  // An empty list still opens with one blank row, if there is room.
  const int count = std::max<int>(1, static_cast<int>(c.items.size()));
  // Item rows that fit on each side once the two border rows are taken off. On 24 rows with the
  // box in row 18, 3 fit below, which is enough to open there. In row 20 only 1 fits below but 18
  // above, so 8 items open upwards from row 10 and the border ends in row 19, directly above the
  // box.
  const int below = canvas.height - (r.top + 1) - 2, above = r.top - 2;
  int rows, top;
  if (below >= std::min(count, 3) || below >= above) {
    rows = std::max(0, std::min(count, below));
    top = r.top + 1;
  } else {
    rows = std::max(0, std::min(count, above));
    top = r.top - rows - 2;
  }
  // The border starts one column before the box, so that the items line up with its value. Near
  // the right edge the list moves left until it fits.
  int left = std::max(0, std::min(r.left - 1, canvas.width - boxWidth));
  CellRect box{left, top, left + boxWidth, top + rows + 2};
  fillRect(canvas, CellRect{box.right, box.top + 1, box.right + 1, box.bottom + 1}, kShadow);
  fillRect(canvas, CellRect{box.left + 1, box.bottom, box.right + 1, box.bottom + 1}, kShadow);
  fillRect(canvas, box, kNormal);
  // Stands when no row is selected; the loop below moves the cursor to the selected row when it
  // draws it.
  result.cursorX = box.left + 1;
  result.cursorY = box.top + 1;
  drawBox(canvas, box, kFrame, canvasRect(canvas));
  const int n = static_cast<int>(c.items.size());
  int first = 0;
  // Scrolls just far enough to make the selection the last visible row: with 12 items, 5 rows and
  // selection 7, rows 3 to 7 are shown.
  if (c.selected >= rows) first = std::min(c.selected - rows + 1, std::max(0, n - rows));
  CellRect inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  for (int row = 0; row < rows && first + row < n; ++row) {
    const int index = first + row, y = inner.top + row;
    CellStyle style = index == c.selected ? CellStyle{kAttrReverse, kRoleNormal} : kNormal;
    fillRect(canvas, CellRect{inner.left, y, inner.right, y + 1}, style);
    putText(canvas, inner.left, y, c.items[index], style, inner);
    // Recorded for drawn rows only, so each hit matches an item that is on the screen.
    result.listHits.push_back(ListHit{y, inner.left, inner.right, c.id, c.items[index]});
    if (index == c.selected) result.cursorY = y;
  }
}

CellStyle frameStyleOf(const SceneWindow& w) {
  if (w.kind != winui::kSceneMessageBox) return kFrame;
  // The mask isolates the icon bits, because the same value also carries the button set and other
  // flags. An information icon or none gets the ordinary frame.
  switch (w.messageBoxStyle & MB_ICONMASK) {
    case MB_ICONERROR: return CellStyle{kAttrBold, kRoleErrorFrame};
    case MB_ICONWARNING:
    case MB_ICONQUESTION: return CellStyle{kAttrBold, kRoleWarningFrame};
    default: return kFrame;
  }
}

// The status line: in a sheet the free row above the bottom border, in a dialog the
// bottom border itself. Only the window that has the input shows key hints; a result
// stays visible on every window.
void paintStatus(Canvas& canvas, const SceneWindow& w, const CellRect& r, bool hasInput, CellStyle frame) {
  if (w.status.empty() || (!hasInput && !w.statusIsResult)) return;
  const CellRect all = canvasRect(canvas);
  const bool sheet = w.kind == winui::kSceneSheet;
  const int y = sheet ? r.bottom - 2 : r.bottom - 1;
  // In a very low window the row would fall on the top border and overwrite the caption.
  if (y <= r.top) return;
  const int left = r.left + 2, right = r.right - 2;
  // In a border the text stands between blanks, where there is room for them.
  std::string text = w.status;
  // The blanks are added only if the padded text still fits; otherwise the text keeps the space
  // for itself.
  if (!sheet && textCells(text, canvas.unicode) + 2 <= right - left) text = " " + text + " ";
  const CellRect clip = intersect(CellRect{left, y, right, y + 1}, all);
  const CellStyle style = w.statusIsResult ? CellStyle{kAttrBold, kRoleTitle} : (sheet ? kNormal : frame);
  putText(canvas, left, y, fitText(text, right - left, canvas.unicode), style, clip);
}

// The order matters: the fill hides the windows behind, the frame comes before the caption and
// status that are written into it, group boxes come before other controls, and open lists come
// last so that nothing of this window covers them.
void paintWindow(Canvas& canvas, const SceneWindow& w, bool hasInput, PaintState& state, PaintResult& result) {
  const CellRect r = toCells(w.rect);
  const CellRect all = canvasRect(canvas);
  if (w.kind != winui::kSceneSheet) {
    // The shadow: one column to the right and one row below, so nothing of the window
    // behind shows through beside the popup.
    fillRect(canvas, CellRect{r.right, r.top + 1, r.right + 1, r.bottom + 1}, kShadow);
    fillRect(canvas, CellRect{r.left + 1, r.bottom, r.right + 1, r.bottom + 1}, kShadow);
  }
  fillRect(canvas, r, kNormal);
  const CellStyle frame = frameStyleOf(w);
  if (hasInput) {
    // Until a control says otherwise, the cursor rests inside this window.
    result.cursorX = std::min(std::max(0, r.left + 1), canvas.width - 1);
    result.cursorY = std::min(std::max(0, r.top + 1), canvas.height - 1);
  }
  drawBox(canvas, r, frame, all);
  WindowContext wc;
  wc.window = &w;
  // Excludes the border, so no control can draw over the frame.
  wc.interior = intersect(CellRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, all);
  wc.hasInput = hasInput;
  wc.literalText = w.kind == winui::kSceneMessageBox || w.kind == winui::kSceneHelp;

  if (!w.caption.empty()) {
    std::string caption = " " + w.caption + " ";
    const int cells = textCells(caption, canvas.unicode);
    // In a window 20 wide, "Open" with its blanks takes 6 cells and starts 7 columns in. A caption
    // that is too long starts right after the corner, and its end is clipped before the other one.
    const int x = r.left + std::max(1, (r.right - r.left - cells) / 2);
    putText(canvas, x, r.top, caption, kTitle, intersect(CellRect{r.left + 1, r.top, r.right - 1, r.top + 1}, all));
  }
  if (w.kind == winui::kSceneSheet) {
    // Tabs as " title " from column 2, one cell apart, as the dialog manager maps clicks.
    int x = r.left + 2;
    const int y = r.top + 1;
    for (size_t i = 0; i < w.tabs.size(); ++i) {
      // "General" takes 7 + 2 cells, so the first tab covers columns 2 to 10 of the sheet and the
      // next one starts at column 12. Changing this spacing breaks the match with the click
      // mapping.
      const int width = textCells(w.tabs[i], canvas.unicode) + 2;
      const bool active = static_cast<int>(i) == w.activeTab;
      const CellStyle style = active ? CellStyle{kAttrBold | kAttrReverse, kRoleTitle} : kNormal;
      const CellRect tabClip = intersect(CellRect{x, y, x + width, y + 1}, wc.interior);
      fillRect(canvas, tabClip, style);
      putText(canvas, x + 1, y, w.tabs[i], style, tabClip);
      // The tab row with the focus marks its active tab as a focused button is marked.
      if (active && w.tabsFocused) {
        putText(canvas, x, y, "<", style, tabClip);
        putText(canvas, x + width - 1, y, ">", style, tabClip);
      }
      x += width + 1;
    }
    // A lower sheet does without the rules. The second one leaves two rows above the bottom
    // border, the lower of which is the status line.
    if (r.bottom - r.top >= 10) {
      drawRule(canvas, r.left, r.right, r.top + 2, frame, true, all);
      drawRule(canvas, r.left, r.right, r.bottom - 4, frame, true, all);
    }
  }
  // A page lower than the screen's room shows only its rows in view, with arrows on the
  // right border where more lies above or below.
  WindowContext pageContext = wc;
  // An empty pageArea means that the page isn't clipped, and its controls then use the window's
  // own context.
  const bool pageClipped = w.pageArea.right > w.pageArea.left;
  if (pageClipped) {
    pageContext.interior = intersect(wc.interior, toCells(w.pageArea));
    const bool u = canvas.unicode;
    // The arrows lie on the border, outside the interior, so they are clipped to the whole canvas.
    if (w.moreAbove) putChar(canvas, r.right - 1, w.pageArea.top, u ? U'\u2191' : U'^', frame, all);
    if (w.moreBelow) putChar(canvas, r.right - 1, w.pageArea.bottom - 1, u ? U'\u2193' : U'v', frame, all);
  }
  // The declared return type makes this a reference to one of the two contexts above instead of a
  // copy; both outlive the loops that use it.
  auto contextOf = [&](const SceneControl& c) -> const WindowContext& {
    return c.onPage && pageClipped ? pageContext : wc;
  };
  // A separate pass, because a group box may come after its contents in the list and its frame and
  // title would then be drawn over them.
  for (const SceneControl& c : w.controls)
    if (c.kind == winui::kSceneGroupBox) paintGroupBox(canvas, contextOf(c), c);
  for (const SceneControl& c : w.controls) {
    const WindowContext& cc = contextOf(c);
    switch (c.kind) {
      case winui::kSceneStatic: paintStatic(canvas, cc, c); break;
      case winui::kSceneGroupBox: break;
      case winui::kSceneEdit: paintEdit(canvas, cc, c, state, result); break;
      case winui::kSceneButton: paintButton(canvas, cc, c, result); break;
      case winui::kSceneCheckBox: paintCheck(canvas, cc, c, false, result); break;
      case winui::kSceneRadioButton: paintCheck(canvas, cc, c, true, result); break;
      case winui::kSceneComboBox: paintCombo(canvas, cc, c, result); break;
    }
  }
  // Follows the controls, so a control that reaches into the status row cannot hide the message.
  paintStatus(canvas, w, r, hasInput, frame);
  if (!hasInput) return;
  for (const SceneControl& c : w.controls) {
    if (c.kind == winui::kSceneComboBox && c.dropped) {
      paintList(canvas, c, result);
      // The cursor stays where paintList put it but is hidden, even if an edit box made it visible
      // before.
      result.cursorVisible = false;
    }
  }
}

void paintNotice(Canvas& canvas, const std::string& notice) {
  std::vector<std::string> lines;
  wrapLine(notice, canvas.width, canvas.unicode, &lines);
  // A notice with more lines than the screen has rows starts at the top and loses its end.
  const int top = std::max(0, (canvas.height - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int cells = textCells(lines[i], canvas.unicode);
    putText(canvas, std::max(0, (canvas.width - cells) / 2), top + static_cast<int>(i), lines[i],
            CellStyle{kAttrBold, kRoleNormal}, canvasRect(canvas));
  }
}

}  // namespace

// Works byte by byte, which is fine for UTF-8 since '&' cannot occur inside a longer sequence.
// "Save && E&xit" becomes "Save & Exit" with accelerator 8. The first single & decides; later
// single ones are dropped without effect.
LabelText resolveAccelerator(const std::string& text) {
  LabelText out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.text.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone '&' at the end shows nothing
    if (text[i + 1] == '&') {
      out.text.push_back('&');
    } else if (out.accelerator == std::string::npos) {
      // The letter hasn't been appended yet, so the current size is the offset it is about to get.
      out.accelerator = out.text.size();
    }
    // Skips the second half of a pair. After a single &, the following letter is left for the next
    // round to copy.
    if (text[i + 1] == '&') ++i;
  }
  return out;
}

void sceneNeeds(const Scene& scene, int* width, int* height) {
  *width = 0;
  *height = 0;
  // Sizes count here and positions do not. Width and height may come from different windows, and a
  // scene without windows needs 0 by 0.
  for (const SceneWindow& w : scene.windows) {
    *width = std::max<int>(*width, w.rect.right - w.rect.left);
    *height = std::max<int>(*height, w.rect.bottom - w.rect.top);
  }
}

std::string enlargeNotice(int neededWidth, int neededHeight, int width, int height, bool unicode) {
  const char* times = unicode ? "\xC3\x97" : "x";
  return "Enlarge the terminal to " + std::to_string(neededWidth) + times + std::to_string(neededHeight) + " (now " +
         std::to_string(width) + times + std::to_string(height) + ")";
}

PaintResult paintScene(const Scene& scene, Canvas& canvas, PaintState& state) {
  PaintResult result;
  std::fill(canvas.cells.begin(), canvas.cells.end(), Cell{});
  // Filled in even when everything fits, so the caller can read the needed size after any draw.
  sceneNeeds(scene, &result.neededWidth, &result.neededHeight);
  if (canvas.width < result.neededWidth || canvas.height < result.neededHeight) {
    // Returning here leaves PaintState as it was, so edit boxes keep their scroll position until
    // the terminal is large enough again. No hits are reported and the cursor remains hidden.
    result.tooSmall = true;
    paintNotice(canvas,
                enlargeNotice(result.neededWidth, result.neededHeight, canvas.width, canvas.height, canvas.unicode));
    return result;
  }
  // The last window is on top, and it alone gets hasInput: focus marks, edit hits and open lists
  // depend on that.
  for (size_t i = 0; i < scene.windows.size(); ++i)
    paintWindow(canvas, scene.windows[i], i + 1 == scene.windows.size(), state, result);
  return result;
}

}  // namespace tui
