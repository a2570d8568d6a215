/*
 * Paints small hand-built scenes with paintScene and reads the canvas back cell by cell, so the
 * expectations are about text, attributes and positions. A test fills a window and its controls
 * through the helpers, sets the few fields its case needs, pushes the control into the window and
 * the window into the scene, then paints. push_back stores a copy, so fields have to be set before
 * it. Right and bottom of a rectangle are exclusive: RECT{10, 3, 22, 4} covers columns 10 to 21 of
 * row 3. The last two tests call the label and canvas functions directly.
 */
#include "scene_painter.h"

#include <gtest/gtest.h>

#include "text_cells.h"

namespace tui {
namespace {

using winui::Scene;
using winui::SceneControl;
using winui::SceneWindow;

// The offset keeps handle(0) from being a null HWND and gives each small n its own value. The
// result refers to no real window and serves as a mark to store in a scene.
HWND handle(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n)); }

// Windows made here all carry handle(0), so in a scene with two of them the handle does not tell
// them apart; their order in scene.windows does, the later one lying on top.
SceneWindow window(winui::SceneWindowKind kind, RECT rect, const std::string& caption) {
  SceneWindow w;
  w.handle = handle(0);
  w.kind = kind;
  w.rect = rect;
  w.caption = caption;
  return w;
}

// Derives the handle from the id and leaves state such as focused, enabled, checked and caret at
// the defaults of SceneControl; the caller changes what its case is about.
SceneControl control(winui::SceneControlKind kind, int id, RECT rect, const std::string& text) {
  SceneControl c;
  c.handle = handle(id);
  c.id = id;
  c.kind = kind;
  c.rect = rect;
  c.text = text;
  return c;
}

// The cells x .. x + n of row y as text.
std::string cells(const Canvas& canvas, int x, int y, int n) {
  // The cells go into a one-row canvas with the same unicode setting, so canvasRow can turn them
  // into text. n counts cells, not bytes: a wide character uses up two. Past the right edge of the
  // source the copy stops and the rest stays as makeCanvas left it.
  Canvas part = makeCanvas(n, 1, canvas.unicode);
  for (int i = 0; i < n && x + i < canvas.width; ++i) part.cells[i] = cellAt(canvas, x + i, y);
  return canvasRow(part, 0);
}

TEST(ScenePainter, SheetFrameCaptionTabsAndRules) {
  Scene scene;
  SceneWindow sheet = window(winui::kSceneSheet, RECT{0, 0, 80, 24}, "Setup");
  sheet.tabs = {"General", "Advanced", "Bind"};
  sheet.activeTab = 1;
  scene.windows.push_back(sheet);
  Canvas canvas = makeCanvas(80, 24, true);
  PaintState state;
  PaintResult result = paintScene(scene, canvas, state);
  EXPECT_FALSE(result.tooSmall);
  // The corner character is three bytes long in UTF-8, so three bytes are compared for one cell.
  EXPECT_EQ(canvasRow(canvas, 0).substr(0, 3), "┌");
  EXPECT_NE(canvasRow(canvas, 0).find("─ Setup ─"), std::string::npos);
  // Tabs as " title " from column 2, one cell apart (the click mapping counts the same).
  EXPECT_EQ(cells(canvas, 2, 1, 27), " General   Advanced   Bind ");
  // " General " takes the 9 cells 2 to 10 and column 11 is the gap, so " Advanced " covers 12 to
  // 21. Its first and last cells must be reversed; the start of the first tab and the gap at 22
  // must not be, which catches a highlight that is one cell off.
  EXPECT_EQ(cellAt(canvas, 12, 1).style.attrs & kAttrReverse, kAttrReverse);  // " Advanced "
  EXPECT_EQ(cellAt(canvas, 21, 1).style.attrs & kAttrReverse, kAttrReverse);
  EXPECT_EQ(cellAt(canvas, 2, 1).style.attrs & kAttrReverse, 0);
  EXPECT_EQ(cellAt(canvas, 22, 1).style.attrs & kAttrReverse, 0);
  // The rules under the tabs (row 2) and near the bottom (row 20) must join the side borders with
  // tee characters, not stop short of them.
  EXPECT_EQ(cells(canvas, 0, 2, 2), "├─");
  EXPECT_EQ(cells(canvas, 78, 20, 2), "─┤");
  EXPECT_EQ(cells(canvas, 0, 23, 1), "└");
  EXPECT_EQ(cells(canvas, 79, 23, 1), "┘");
}

TEST(ScenePainter, ControlsByKind) {
  struct Case {
    const char* what;
    SceneControl control;
    // x may lie left of the control's rectangle, because brackets and default markers can be drawn
    // beside it: an edit box at column 10 is compared from column 9.
    int x, width;           // cells to compare on the control's row
    std::string expected;
    int underlineAt;        // column of the underlined accelerator, or -1
    bool reverse, dim;      // style of the cell at the control's left
  };
  // Takes the control by value, lets the lambda alter that copy and returns it, so a row of the
  // table can build a modified control in a single expression.
  auto with = [](SceneControl c, auto change) {
    change(c);
    return c;
  };
  // Twelve cells on one row, columns 10 to 21. The expected strings of that width show the padding
  // too: "Cancel" leaves six cells, two for the brackets and two blanks on each side.
  const RECT r{10, 3, 22, 4};
  std::vector<Case> cases = {
      {"check box", with(control(winui::kSceneCheckBox, 1, r, "&Trace"), [](SceneControl& c) { c.checked = true; }),
       10, 12, "[x] Trace   ", 14, false, false},
      {"unchecked", control(winui::kSceneCheckBox, 1, r, "Trace"), 10, 9, "[ ] Trace", -1, false, false},
      {"radio", with(control(winui::kSceneRadioButton, 1, r, "A&PPC"), [](SceneControl& c) { c.checked = true; }),
       10, 8, "(*) APPC", 15, false, false},
      {"button", control(winui::kSceneButton, 2, r, "Cancel"), 10, 12, "<  Cancel  >", -1, false, false},
      {"default button", with(control(winui::kSceneButton, 1, r, "OK"), [](SceneControl& c) { c.isDefault = true; }),
       10, 12, "<<   OK   >>", -1, false, false},
      {"focused button", with(control(winui::kSceneButton, 1, r, "&Help"), [](SceneControl& c) { c.focused = true; }),
       10, 12, "<   Help   >", 14, true, false},
      {"disabled button", with(control(winui::kSceneButton, 1, r, "&Logon"), [](SceneControl& c) { c.enabled = false; }),
       10, 12, "\u00B7  Logon   \u00B7", -1, false, true},
      {"label too long for its button: brackets beside it",
       control(winui::kSceneButton, 1, RECT{10, 3, 14, 4}, "Translate"), 9, 6, "<Tran>", -1, false, false},
      {"a label that fills its button", control(winui::kSceneButton, 351, RECT{10, 3, 22, 4}, "&Test Connect"), 9,
       14, "<Test Connect>", 10, false, false},
      {"the default marker beside a label that fills its button",
       with(control(winui::kSceneButton, 351, RECT{10, 3, 22, 4}, "&Test Connect"),
            [](SceneControl& c) { c.isDefault = true; }),
       8, 16, "<<Test Connect>>", 10, false, false},
      {"disabled check box", with(control(winui::kSceneCheckBox, 1, r, "&Trace"), [](SceneControl& c) {
         // Checked and disabled together: the mark has to survive while the brackets around it
         // turn into dots.
         c.checked = true;
         c.enabled = false;
       }), 10, 9, "\u00B7x\u00B7 Trace", -1, false, true},
      {"disabled edit: dotted", with(control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "ab"),
                                     [](SceneControl& c) { c.enabled = false; }),
       9, 8, "[ab\u00B7\u00B7\u00B7\u00B7]", -1, false, true},
      {"disabled combo: dotted, no arrow", with(control(winui::kSceneComboBox, 6, RECT{10, 3, 19, 4}, ""),
                                                [](SceneControl& c) {
                                                  // The text of the combo is empty; what it shows
                                                  // comes from items[selected].
                                                  c.items = {"APPC"};
                                                  c.selected = 0;
                                                  c.enabled = false;
                                                }),
       9, 11, "[APPC\u00B7\u00B7\u00B7\u00B7\u00B7]", -1, false, true},
      {"text scrolled out on the left", with(control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "abcdefgh"),
                                             [](SceneControl& c) {
                                               // The caret stands behind the last of 8 characters
                                               // and needs a cell of its own. In a box of 6 cells
                                               // that leaves room for "defgh" and a blank, so three
                                               // characters are scrolled out and the arrow takes
                                               // the place of the left bracket.
                                               c.caret = 8;
                                               c.focused = true;
                                             }),
       9, 8, "\u25C4defgh ]", -1, true, false},
      {"a box without the focus shows its start", with(control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "abcdefgh"),
                                                       [](SceneControl& c) { c.caret = 8; }),
       9, 8, "[abcdef\u25BA", -1, false, false},
      {"text beyond the right edge of the focused box",
       with(control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "abcdefgh"),
            [](SceneControl& c) {
              // With the caret at the start nothing scrolls, although the box has the focus; the
              // arrow on the right replaces the bracket because "gh" does not fit.
              c.caret = 0;
              c.focused = true;
            }),
       9, 8, "[abcdef\u25BA", -1, true, false},
      {"edit: brackets beside the box", control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "abc"), 9, 8, "[abc   ]", -1,
       false, false},
      {"password", with(control(winui::kSceneEdit, 5, RECT{10, 3, 16, 4}, "secret"),
                        [](SceneControl& c) { c.password = true; }),
       9, 8, "[******]", -1, false, false},
      {"combo", with(control(winui::kSceneComboBox, 6, RECT{10, 3, 19, 4}, ""),
                     [](SceneControl& c) {
                       // The box has 9 cells, columns 10 to 18. The arrow takes the last of them
                       // and the closing bracket stands outside at 19.
                       c.items = {"TCP/IP", "APPC"};
                       c.selected = 1;
                     }),
       9, 11, "[APPC    v]", -1, false, false},
      {"combo value cut before the arrow", with(control(winui::kSceneComboBox, 6, RECT{10, 3, 15, 4}, ""),
                                                [](SceneControl& c) {
                                                  // Of 5 cells the arrow takes the last and a blank
                                                  // the one before it, so three are left for the
                                                  // value: "Cha".
                                                  c.items = {"Character"};
                                                  c.selected = 0;
                                                }),
       9, 7, "[Cha v]", -1, false, false},
      {"label with accelerator", control(winui::kSceneStatic, 0, r, "Data &name:"), 10, 12, "Data name:  ", 15,
       false, false},
      {"&& is a literal &", control(winui::kSceneStatic, 0, r, "A && B"), 10, 6, "A & B ", -1, false, false},
      {"centred label", with(control(winui::kSceneStatic, 0, r, "abcd"), [](SceneControl& c) { c.centered = true; }),
       10, 12, "    abcd    ", -1, false, false},
      {"right-aligned label",
       with(control(winui::kSceneStatic, 0, r, "abcd"), [](SceneControl& c) { c.rightAligned = true; }), 10, 12,
       "        abcd", -1, false, false},
      {"wide characters are never cut in half", control(winui::kSceneStatic, 0, RECT{10, 3, 15, 4}, "日本語"), 10, 6,
       "日本  ", -1, false, false},
      {"control characters are replaced", control(winui::kSceneStatic, 0, r, "a\x1b[2Jb"), 10, 6, "a\xEF\xBF\xBD[2Jb",
       -1, false, false},
      {"disabled label", with(control(winui::kSceneStatic, 0, r, "Grant"), [](SceneControl& c) { c.enabled = false; }),
       10, 5, "Grant", -1, false, true},
  };
  // Scene, canvas and paint state are new for each case, so nothing left from one row of the table
  // can make the next one pass.
  for (const Case& c : cases) {
    Scene scene;
    SceneWindow w = window(winui::kSceneDialog, RECT{0, 0, 40, 10}, "");
    w.controls.push_back(c.control);
    scene.windows.push_back(w);
    Canvas canvas = makeCanvas(40, 10, true);
    PaintState state;
    paintScene(scene, canvas, state);
    const int y = c.control.rect.top;
    EXPECT_EQ(cells(canvas, c.x, y, c.width), c.expected) << c.what;
    // Checks both directions: the accelerator's column must be underlined and the other compared
    // columns must not be, so -1 demands no underline at all. For "&Trace" at column 10 the box
    // and its blank take four cells, which puts the T at 14. Edit and combo boxes are exempt, the
    // attribute is disregarded there.
    for (int x = c.x; x < c.x + c.width; ++x)
      EXPECT_EQ((cellAt(canvas, x, y).style.attrs & kAttrUnderline) != 0 && c.control.kind != winui::kSceneEdit &&
                    c.control.kind != winui::kSceneComboBox,
                x == c.underlineAt)
          << c.what << " column " << x;
    // Taken at the control's own left edge, not at c.x, which may point at a bracket outside the
    // rectangle with a style of its own.
    const CellStyle at = cellAt(canvas, c.control.rect.left, y).style;
    EXPECT_EQ((at.attrs & kAttrReverse) != 0, c.reverse) << c.what;
    EXPECT_EQ((at.attrs & kAttrDim) != 0, c.dim) << c.what;
  }
}

TEST(ScenePainter, FocusAndCursorOnlyInTheWindowWithTheInput) {
  Scene scene;
  SceneWindow sheet = window(winui::kSceneSheet, RECT{0, 0, 80, 24}, "Sheet");
  SceneControl edit = control(winui::kSceneEdit, 401, RECT{22, 3, 56, 4}, "abc");
  edit.focused = true;
  // The caret counts from the start of the text, so the cursor belongs at 22 + 1 = 23.
  edit.caret = 1;
  sheet.controls.push_back(edit);
  scene.windows.push_back(sheet);
  Canvas canvas = makeCanvas(80, 24, true);
  PaintState state;
  PaintResult alone = paintScene(scene, canvas, state);
  EXPECT_TRUE(alone.cursorVisible);
  EXPECT_EQ(alone.cursorX, 23);
  EXPECT_EQ(alone.cursorY, 3);
  EXPECT_TRUE(cellAt(canvas, 22, 3).style.attrs & kAttrReverse);

  // The box covers rows 8 to 13 and leaves the edit field on row 3 in view, so the style of the
  // field can still be examined after the second paint.
  SceneWindow box = window(winui::kSceneMessageBox, RECT{20, 8, 60, 14}, "Note");
  SceneControl ok = control(winui::kSceneButton, IDOK, RECT{35, 12, 45, 13}, "OK");
  ok.focused = true;
  box.controls.push_back(ok);
  scene.windows.push_back(box);
  // Painted onto the same canvas with the same state, while the edit in the sheet still has
  // focused set. The reversed cell of the first paint must go, because the focus counts in the top
  // window alone.
  PaintResult covered = paintScene(scene, canvas, state);
  EXPECT_FALSE(covered.cursorVisible);
  // The hidden cursor rests on the focused button of the box, not in the sheet behind.
  EXPECT_EQ(covered.cursorY, 12);
  // Any column of the button will do, 35 to 44.
  EXPECT_GE(covered.cursorX, 35);
  EXPECT_LT(covered.cursorX, 45);
  EXPECT_FALSE(cellAt(canvas, 22, 3).style.attrs & kAttrReverse);
  EXPECT_TRUE(cellAt(canvas, 35, 12).style.attrs & kAttrReverse);
}

// In these two kinds of window an ampersand is ordinary text, unlike in the labels of a dialog,
// where "A && B" is shown as "A & B".
TEST(ScenePainter, MessageBoxAndHelpTextsAreLiteral) {
  for (auto kind : {winui::kSceneMessageBox, winui::kSceneHelp}) {
    Scene scene;
    SceneWindow box = window(kind, RECT{0, 0, 30, 6}, "Error");
    SceneControl text = control(winui::kSceneStatic, 0xFFFF, RECT{2, 1, 28, 3}, "Tom && Jerry\n&Co");
    text.multiline = true;
    box.controls.push_back(text);
    scene.windows.push_back(box);
    Canvas canvas = makeCanvas(30, 6, true);
    PaintState state;
    paintScene(scene, canvas, state);
    EXPECT_EQ(cells(canvas, 2, 1, 12), "Tom && Jerry") << kind;
    EXPECT_EQ(cells(canvas, 2, 2, 3), "&Co") << kind;
    // Column 3 holds the C that follows the ampersand; reading the text as a label would have made
    // it the accelerator.
    EXPECT_FALSE(cellAt(canvas, 3, 2).style.attrs & kAttrUnderline) << kind;
  }
}

TEST(ScenePainter, HelpTextScrollsFromItsFirstVisibleLine) {
  Scene scene;
  SceneWindow help = window(winui::kSceneHelp, RECT{0, 0, 20, 6}, "Help");
  SceneControl text = control(winui::kSceneStatic, 0xFFFF, RECT{2, 1, 18, 4}, "l0\nl1\nl2\nl3\nl4\nl5");
  text.multiline = true;
  // For a help text the caret field holds the index of the first visible line. Three rows are
  // available, so l2 to l4 show, with lines left over in both directions.
  text.caret = 2;
  help.controls.push_back(text);
  scene.windows.push_back(help);
  Canvas canvas = makeCanvas(20, 6, true);
  PaintState state;
  paintScene(scene, canvas, state);
  EXPECT_EQ(cells(canvas, 2, 1, 2), "l2");
  EXPECT_EQ(cells(canvas, 2, 3, 2), "l4");
  // The arrows stand in column 18, just right of the text area (2 to 17) and inside the border at
  // 19.
  EXPECT_EQ(cells(canvas, 18, 1, 1), "↑");
  EXPECT_EQ(cells(canvas, 18, 3, 1), "↓");
}

TEST(ScenePainter, OpenComboListWithClickTargets) {
  struct Case {
    const char* what;
    int comboRow;
    int firstItemRow;  // -1: the list opens above the box
  } cases[] = {{"below", 3, 5}, {"above near the bottom", 21, -1}};
  // Three entries and two border rows need five rows. Below a box on row 3 they fit, with the
  // border on row 4 and the first entry on row 5. Below row 21 just two rows remain, so the list
  // has to open upwards.
  for (const Case& c : cases) {
    Scene scene;
    SceneWindow sheet = window(winui::kSceneSheet, RECT{0, 0, 80, 24}, "");
    SceneControl combo = control(winui::kSceneComboBox, 304, RECT{24, c.comboRow, 33, c.comboRow + 1}, "");
    combo.items = {"TCP/IP", "APPC", "Other"};
    combo.selected = 1;
    combo.dropped = true;
    combo.focused = true;
    sheet.controls.push_back(combo);
    scene.windows.push_back(sheet);
    Canvas canvas = makeCanvas(80, 24, true);
    PaintState state;
    PaintResult result = paintScene(scene, canvas, state);
    // An assertion that ends the test, since the lines below index into listHits.
    ASSERT_EQ(result.listHits.size(), 3u) << c.what;
    // Opened above row 21, the lower border is on row 20 and the entries on 17 to 19, so the first
    // is at 21 - 4 = 17.
    const int first = c.firstItemRow >= 0 ? c.firstItemRow : c.comboRow - 4;
    EXPECT_EQ(result.listHits[0].y, first) << c.what;
    EXPECT_EQ(result.listHits[1].entry, "APPC") << c.what;
    EXPECT_EQ(result.listHits[1].controlId, 304) << c.what;
    // The border stands one column left of the box, which lines the entries up with the value at
    // column 24.
    EXPECT_EQ(cells(canvas, 23, first, 8), "│TCP/IP ") << c.what;
    // The highlight belongs to the selected entry, index 1, and not to the first one.
    EXPECT_TRUE(cellAt(canvas, 24, first + 1).style.attrs & kAttrReverse) << c.what;
    EXPECT_FALSE(cellAt(canvas, 24, first).style.attrs & kAttrReverse) << c.what;
  }
}

TEST(ScenePainter, NoticeWhenTheScreenIsTooSmall) {
  // The sizes sit on the limit: one column or one row short already brings the notice, the exact
  // size and a larger one do not. Without unicode the sign between the numbers is a plain x.
  struct Case {
    int width, height;
    bool unicode;
    bool tooSmall;
    std::string expected;  // joined rows of the notice
  } cases[] = {
      {80, 24, true, false, ""},
      {100, 40, true, false, ""},
      {79, 24, true, true, "Enlarge the terminal to 80×24 (now 79×24)"},
      {80, 23, false, true, "Enlarge the terminal to 80x24 (now 80x23)"},
      {20, 10, true, true, "Enlarge the terminal to 80×24 (now 20×10)"},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.windows.push_back(window(winui::kSceneSheet, RECT{0, 0, 80, 24}, "Sheet"));
    Canvas canvas = makeCanvas(c.width, c.height, c.unicode);
    PaintState state;
    PaintResult result = paintScene(scene, canvas, state);
    EXPECT_EQ(result.tooSmall, c.tooSmall) << c.width << "x" << c.height;
    if (!c.tooSmall) continue;
    std::string joined;
    for (int y = 0; y < c.height; ++y) {
      std::string row = canvasRow(canvas, y);
      // The notice may be wrapped and placed anywhere. Trimming each row, skipping blank ones and
      // joining the rest with one space makes the expectation independent of where the lines
      // break.
      size_t b = row.find_first_not_of(' '), e = row.find_last_not_of(' ');
      if (b == std::string::npos) continue;
      joined += (joined.empty() ? "" : " ") + row.substr(b, e - b + 1);
    }
    EXPECT_EQ(joined, c.expected) << c.width << "x" << c.height;
  }
}

// The accelerator is an index into the shown text, after the markers are removed, and npos means
// none. In "&&&x" the pair becomes a literal & and the third marks the x at index 1. In "T&race
// &x" the first marker wins and the second merely disappears.
TEST(ScenePainter, ResolvesAccelerators) {
  struct Case {
    std::string text, shown;
    size_t accelerator;
  } cases[] = {
      {"&Test", "Test", 0},        {"Data &name:", "Data name:", 5}, {"A && B", "A & B", std::string::npos},
      {"&&&x", "&x", 1},           {"end&", "end", std::string::npos}, {"", "", std::string::npos},
      {"T&race &x", "Trace x", 1},
  };
  for (const Case& c : cases) {
    LabelText label = resolveAccelerator(c.text);
    EXPECT_EQ(label.text, c.shown) << c.text;
    EXPECT_EQ(label.accelerator, c.accelerator) << c.text;
  }
}

TEST(Canvas, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
  Canvas canvas = makeCanvas(6, 1, true);
  // The clip rectangle is the whole canvas, so just its edges limit the writes below.
  const CellRect all = canvasRect(canvas);
  putText(canvas, 0, 0, "日本語", CellStyle{}, all);
  EXPECT_EQ(canvasRow(canvas, 0), "日本語");
  // The three characters occupy cells 0-1, 2-3 and 4-5. Writing into cells 1 and 2 leaves half a
  // character at 0 and at 3; both must turn blank, which gives blank, a, b, blank and an untouched
  // third character.
  putChar(canvas, 1, 0, U'a', CellStyle{}, all);  // the right half of 日
  putChar(canvas, 2, 0, U'b', CellStyle{}, all);  // the left half of 本
  EXPECT_EQ(canvasRow(canvas, 0), " ab 語");
  // The character would need cells 5 and 6. It has to be dropped whole, without first blanking the
  // one that already covers cell 5.
  putText(canvas, 5, 0, "日", CellStyle{}, all);  // does not fit in the last cell
  EXPECT_EQ(canvasRow(canvas, 0), " ab 語");
}

}  // namespace
}  // namespace tui
