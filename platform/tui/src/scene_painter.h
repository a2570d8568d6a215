// Lays a Scene (the windows the dialog manager shows, bottom to top) out on a Canvas:
// borders and captions, the property sheet's tabs, the controls at their cells, the open
// list of a combo box, the cursor, and the "enlarge the terminal" notice when the
// screen is smaller than a window. Pure: the curses adapter only copies the result.
//
// How controls look:
//   check box  [x] Label        radio button  (*) Label
//   edit box   [value    ]      combo box     [value  v]   (the brackets stand in the
//              free cell on each side of the box; the box's own cells hold the text)
//   button     < Cancel >       default button  << OK >>  (a label that fills the
//              button puts its brackets into the free cells beside it)
//   group box  a frame with its title; statics show the & letter underlined, && as &.
// The focus (in the window that has the input) is drawn reversed. Disabled controls are
// dim and, for terminals without colour or dim, marked by their shape too: fields are
// filled with · (. without Unicode), buttons, check boxes and radio buttons show · in
// place of their brackets. An edit box whose text is wider than the box shows ◄ / ►
// (< / > without Unicode) in its bracket cells where text is scrolled out. Popups cast
// a one-cell shadow. The status line: see paintStatus. Texts of message boxes and the
// help viewer are shown literally (no & marks).
//
// PaintState carries what must survive between two draws (the scroll position of
// edit boxes). Plain data owned by the caller; one thread at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "winui/display.h"

namespace tui {

// A row of an open combo-box list, for turning a mouse click into a choice.
struct ListHit {
  int y = 0, left = 0, right = 0;  // screen cells, right exclusive
  int controlId = 0;
  std::string entry;
};

// The cells of an edit box, for turning a mouse click into a caret position.
struct EditHit {
  int y = 0, left = 0;             // screen cells of the box's first column
  std::vector<size_t> offsets;     // byte offset of the caret at each column of the box
};

struct PaintState {
  std::map<HWND, size_t> editStart;  // first visible byte of each focused edit box
};

struct PaintResult {
  bool tooSmall = false;          // only the notice was drawn
  int neededWidth = 0, neededHeight = 0;
  bool cursorVisible = false;     // an edit box has the focus: show the cursor
  int cursorX = 0, cursorY = 0;   // where the cursor stands, visible or not: on the
                                  // focused control of the window that has the input
  std::vector<ListHit> listHits;
  std::vector<EditHit> editHits;
};

// The screen size the scene needs: the largest window's width and height.
void sceneNeeds(const winui::Scene& scene, int* width, int* height);

// Draws the scene onto canvas (which has the screen's size and is cleared first).
PaintResult paintScene(const winui::Scene& scene, Canvas& canvas, PaintState& state);

// The notice shown instead of the windows on a screen that is too small.
std::string enlargeNotice(int neededWidth, int neededHeight, int width, int height, bool unicode);

// A control text with its & marks resolved: the text to show and the byte offset of the
// accelerator letter in it (npos when there is none).
struct LabelText {
  std::string text;
  size_t accelerator = std::string::npos;
};
LabelText resolveAccelerator(const std::string& text);

}  // namespace tui
