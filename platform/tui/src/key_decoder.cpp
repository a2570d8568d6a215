/*
 * Turns one item read by curses, or an Escape with the item after it, into an input event.
 * decodeKey settles the Escape pairing and leaves the rest to decodeSingle, which looks at the
 * terminal's own key codes, then curses' fixed ones, and treats other items as characters. Nothing
 * is remembered between calls, so the caller must use *usedFollowing to tell whether the second
 * item still has to be decoded.
 */
#include "key_decoder.h"

#include <algorithm>

// Has to stand before curses.h is included, as the header checks it to declare the wide-character
// part of ncurses.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace tui {

using winui::InputEvent;

namespace {

// Clears the whole event first, so nothing of an earlier one stays in it, and returns true so that
// callers can return the call itself.
bool keyEvent(int key, unsigned modifiers, InputEvent* out) {
  *out = InputEvent{};
  out->type = InputEvent::kKey;
  out->key = key;
  out->modifiers = modifiers;
  return true;
}

bool contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool decodeSingle(const RawKey& key, const KeyCodes& codes, InputEvent* out) {
  if (key.isKeyCode) {
    const int code = key.value;
    // The terminal's own codes are tried before the fixed ones and win if a number is in both. An
    // empty list matches nothing.
    if (contains(codes.ctrlPageDown, code)) return keyEvent(winui::kKeyPageDown, winui::kModCtrl, out);
    if (contains(codes.ctrlPageUp, code)) return keyEvent(winui::kKeyPageUp, winui::kModCtrl, out);
    if (contains(codes.ctrlLeft, code)) return keyEvent(winui::kKeyLeft, winui::kModCtrl, out);
    if (contains(codes.ctrlRight, code)) return keyEvent(winui::kKeyRight, winui::kModCtrl, out);
    if (contains(codes.altDown, code)) return keyEvent(winui::kKeyDown, winui::kModAlt, out);
    switch (code) {
      case KEY_UP: return keyEvent(winui::kKeyUp, 0, out);
      case KEY_DOWN: return keyEvent(winui::kKeyDown, 0, out);
      case KEY_LEFT: return keyEvent(winui::kKeyLeft, 0, out);
      case KEY_RIGHT: return keyEvent(winui::kKeyRight, 0, out);
      case KEY_HOME:
      // KEY_A1, KEY_C1, KEY_A3 and KEY_C3 are the corners of the keypad and count as Home, End,
      // PgUp and PgDn.
      case KEY_A1: return keyEvent(winui::kKeyHome, 0, out);
      case KEY_END:
      case KEY_C1: return keyEvent(winui::kKeyEnd, 0, out);
      case KEY_BACKSPACE: return keyEvent(winui::kKeyBackspace, 0, out);
      case KEY_DC: return keyEvent(winui::kKeyDelete, 0, out);
      case KEY_NPAGE:
      case KEY_C3: return keyEvent(winui::kKeyPageDown, 0, out);
      case KEY_PPAGE:
      case KEY_A3: return keyEvent(winui::kKeyPageUp, 0, out);
      case KEY_BTAB: return keyEvent(winui::kKeyTab, winui::kModShift, out);
      case KEY_ENTER: return keyEvent(winui::kKeyEnter, 0, out);
      default:
        if (code == KEY_F(1)) return keyEvent(winui::kKeyF1, 0, out);
        if (code == KEY_F(4)) return keyEvent(winui::kKeyF4, 0, out);
        if (code == KEY_F(6)) return keyEvent(winui::kKeyF6, 0, out);
        if (code == KEY_F(18)) return keyEvent(winui::kKeyF6, winui::kModShift, out);  // Shift-F6 in xterm's terminfo
        // Must return here: further down the code number would be taken for a character.
        return false;
    }
  }
  const int c = key.value;
  // These come before the Ctrl range because Tab, CR, LF and 0x08 lie inside it and would turn
  // into Ctrl with i, m, j and h.
  switch (c) {
    case '\t': return keyEvent(winui::kKeyTab, 0, out);
    case '\r':
    case '\n': return keyEvent(winui::kKeyEnter, 0, out);
    case 0x1B: return keyEvent(winui::kKeyEscape, 0, out);
    case 0x7F:
    case 0x08: return keyEvent(winui::kKeyBackspace, 0, out);
    default: break;
  }
  // 0x03 gives 'a' + 3 - 1, which is 'c' with Ctrl.
  if (c >= 0x01 && c <= 0x1A) return keyEvent('a' + c - 1, winui::kModCtrl, out);
  if (c < 0x20 || (c >= 0x80 && c < 0xA0) || c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return keyEvent(c, 0, out);
}

}  // namespace

bool decodeKey(const RawKey& key, const RawKey* following, const KeyCodes& codes, InputEvent* out,
               bool* usedFollowing) {
  *usedFollowing = false;
  const bool escape = !key.isKeyCode && key.value == 0x1B;
  // After two Escapes in a row the first is a plain Esc key and the second is left to the caller,
  // since it may begin an Alt+key of its own.
  if (escape && following && !(!following->isKeyCode && following->value == 0x1B)) {
    // Decoded aside, so that *out stays untouched when the pair is dropped.
    InputEvent inner;
    if (decodeSingle(*following, codes, &inner) && !(inner.modifiers & winui::kModCtrl)) {
      *usedFollowing = true;
      *out = inner;
      // Added to what the key has already: ESC and KEY_BTAB give Tab with Shift and Alt.
      out->modifiers |= winui::kModAlt;
      return true;
    }
    // ESC and a key that means nothing: both are dropped.
    *usedFollowing = true;
    return false;
  }
  return decodeSingle(key, codes, out);
}

bool decodeMouse(unsigned long buttonState, int x, int y, InputEvent* out) {
  // curses may report a quick press and release as one click, or two as a double click, so each of
  // the three bits counts.
  if (!(buttonState & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED))) return false;
  *out = InputEvent{};
  out->type = InputEvent::kMouse;
  out->x = x;
  out->y = y;
  return true;
}

}  // namespace tui
