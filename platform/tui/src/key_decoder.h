// Turns what curses reads from the terminal into the dialog manager's input events.
// Pure functions: they use curses' key-code numbers but call no curses function; the
// adapter (tui_display.cpp) reads the keys and asks terminfo for the codes of keys that
// have no fixed number (Ctrl-PgUp / Ctrl-PgDn).
//
// Conventions: Tab / Shift-Tab (KEY_BTAB), Enter (CR, LF, KEY_ENTER), Esc, Backspace
// (KEY_BACKSPACE, DEL, ^H), Delete, Home, End, arrows, PgUp / PgDn, F1, F4, F6 (Shift-F6); Alt+key is
// the key with the Alt modifier, as terminals send it: ESC and then the key. The other
// control characters ^A ... ^Z are the letter with the Ctrl modifier (^C and ^Z never
// arrive: they are signals).
//
// Plain functions; any thread.
#pragma once

#include <vector>

#include "winui/display.h"

namespace tui {

// One item read by curses: a character (a code point) or a function-key code.
struct RawKey {
  bool isKeyCode = false;
  int value = 0;
};

// Key codes that differ from terminal to terminal.
struct KeyCodes {
  std::vector<int> ctrlPageUp, ctrlPageDown, ctrlLeft, ctrlRight, altDown;
};

// Decodes key. When key is the Escape character, `following` is the item that came
// right after it (null when none came within the escape delay): a following key makes
// Alt+key and *usedFollowing is set. Returns false when the key means nothing here.
bool decodeKey(const RawKey& key, const RawKey* following, const KeyCodes& codes, winui::InputEvent* out,
               bool* usedFollowing);

// A mouse report (curses' button state bits, screen cell): a press or click of the
// first button is a click; everything else (releases, motion, wheel) is not reported.
bool decodeMouse(unsigned long buttonState, int x, int y, winui::InputEvent* out);

}  // namespace tui
