/*
 * Runs decodeKey and decodeMouse over tables of input and expected outcome, so a new key is
 * covered by adding a row. A key row supplies a first key and perhaps a second one, and is checked
 * against the return value, the flag that says whether the second key was consumed, and the
 * event's fields. The expectations are non-fatal, so a single run reports all wrong rows. The
 * tests make no curses calls; they need the header for its constants.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

// Has to stand before curses.h, which reads it to decide whether to declare its wide-character
// interface.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace tui {
namespace {

using winui::InputEvent;

// Codes above KEY_MAX cannot collide with the predefined KEY_ constants. The test takes offsets
// 300 and 301 here and 302 to 304 for the ctrl-arrow and alt-down codes, so no two bindings share
// a number.
constexpr int kCtrlPgDnCode = KEY_MAX + 300;
constexpr int kCtrlPgUpCode = KEY_MAX + 301;

// The flag keeps characters and key codes apart, because their numbers overlap: KEY_DOWN is 258,
// which is also the code point U+0102.
RawKey ch(int c) { return RawKey{false, c}; }
RawKey code(int c) { return RawKey{true, c}; }

TEST(KeyDecoder, KeysCharactersAndAlt) {
  KeyCodes codes;
  // Two codes for one key check that the whole list is searched and not just its first entry; the
  // "second code" row sends 555.
  codes.ctrlPageDown = {kCtrlPgDnCode, 555};
  codes.ctrlPageUp = {kCtrlPgUpCode};
  codes.ctrlLeft = {kCtrlPgUpCode + 1};
  codes.ctrlRight = {kCtrlPgUpCode + 2};
  codes.altDown = {kCtrlPgUpCode + 3};
  struct Case {
    const char* what;
    RawKey key;
    // When false, the decoder gets a null pointer and the {} in following is a mere placeholder.
    // This is what separates a lone escape from the start of an Alt combination.
    bool hasFollowing;
    RawKey following;
    bool decoded;
    int expectedKey;
    unsigned modifiers;
    // True when the second key was consumed along with the first. It is independent of decoded:
    // "escape then ctrl-a" yields no event yet consumes both keys, while "escape escape" yields an
    // event and leaves the second escape to be decoded on its own.
    bool usedFollowing;
  } cases[] = {
      {"tab", ch('\t'), false, {}, true, winui::kKeyTab, 0, false},
      {"shift-tab", code(KEY_BTAB), false, {}, true, winui::kKeyTab, winui::kModShift, false},
      {"cr", ch('\r'), false, {}, true, winui::kKeyEnter, 0, false},
      {"lf", ch('\n'), false, {}, true, winui::kKeyEnter, 0, false},
      {"keypad enter", code(KEY_ENTER), false, {}, true, winui::kKeyEnter, 0, false},
      {"lone escape", ch(0x1B), false, {}, true, winui::kKeyEscape, 0, false},
      {"escape escape", ch(0x1B), true, ch(0x1B), true, winui::kKeyEscape, 0, false},
      {"alt+t", ch(0x1B), true, ch('t'), true, 't', winui::kModAlt, true},
      {"alt+2", ch(0x1B), true, ch('2'), true, '2', winui::kModAlt, true},
      {"alt+pgdn", ch(0x1B), true, code(KEY_NPAGE), true, winui::kKeyPageDown, winui::kModAlt, true},
      {"escape then ctrl-a", ch(0x1B), true, ch(0x01), false, 0, 0, true},
      {"backspace key", code(KEY_BACKSPACE), false, {}, true, winui::kKeyBackspace, 0, false},
      {"DEL", ch(0x7F), false, {}, true, winui::kKeyBackspace, 0, false},
      {"^H", ch(0x08), false, {}, true, winui::kKeyBackspace, 0, false},
      {"delete", code(KEY_DC), false, {}, true, winui::kKeyDelete, 0, false},
      {"home", code(KEY_HOME), false, {}, true, winui::kKeyHome, 0, false},
      {"end", code(KEY_END), false, {}, true, winui::kKeyEnd, 0, false},
      {"keypad home", code(KEY_A1), false, {}, true, winui::kKeyHome, 0, false},
      {"up", code(KEY_UP), false, {}, true, winui::kKeyUp, 0, false},
      {"down", code(KEY_DOWN), false, {}, true, winui::kKeyDown, 0, false},
      {"left", code(KEY_LEFT), false, {}, true, winui::kKeyLeft, 0, false},
      {"right", code(KEY_RIGHT), false, {}, true, winui::kKeyRight, 0, false},
      {"pgup", code(KEY_PPAGE), false, {}, true, winui::kKeyPageUp, 0, false},
      {"pgdn", code(KEY_NPAGE), false, {}, true, winui::kKeyPageDown, 0, false},
      {"ctrl-pgdn (terminfo)", code(kCtrlPgDnCode), false, {}, true, winui::kKeyPageDown, winui::kModCtrl, false},
      {"ctrl-pgdn (second code)", code(555), false, {}, true, winui::kKeyPageDown, winui::kModCtrl, false},
      {"ctrl-pgup", code(kCtrlPgUpCode), false, {}, true, winui::kKeyPageUp, winui::kModCtrl, false},
      {"f1", code(KEY_F(1)), false, {}, true, winui::kKeyF1, 0, false},
      {"f2 means nothing", code(KEY_F(2)), false, {}, false, 0, 0, false},
      {"letter", ch('a'), false, {}, true, 'a', 0, false},
      {"space", ch(' '), false, {}, true, ' ', 0, false},
      {"e acute", ch(0xE9), false, {}, true, 0xE9, 0, false},
      {"cjk", ch(0x65E5), false, {}, true, 0x65E5, 0, false},
      {"ctrl-a", ch(0x01), false, {}, true, 'a', winui::kModCtrl, false},
      {"ctrl-l", ch(0x0C), false, {}, true, 'l', winui::kModCtrl, false},
      {"ctrl-w", ch(0x17), false, {}, true, 'w', winui::kModCtrl, false},
      {"f4", code(KEY_F(4)), false, {}, true, winui::kKeyF4, 0, false},
      {"f6", code(KEY_F(6)), false, {}, true, winui::kKeyF6, 0, false},
      {"shift-f6", code(KEY_F(18)), false, {}, true, winui::kKeyF6, winui::kModShift, false},
      {"ctrl-left", code(kCtrlPgUpCode + 1), false, {}, true, winui::kKeyLeft, winui::kModCtrl, false},
      {"ctrl-right", code(kCtrlPgUpCode + 2), false, {}, true, winui::kKeyRight, winui::kModCtrl, false},
      {"alt-down (one code)", code(kCtrlPgUpCode + 3), false, {}, true, winui::kKeyDown, winui::kModAlt, false},
      {"alt-down (escape, down)", ch(0x1B), true, code(KEY_DOWN), true, winui::kKeyDown, winui::kModAlt, true},
      {"escape then ctrl-b", ch(0x1B), true, ch(0x02), false, 0, 0, true},
      {"C1 control", ch(0x9B), false, {}, false, 0, 0, false},
      {"surrogate", ch(0xD800), false, {}, false, 0, 0, false},
      {"beyond unicode", ch(0x110000), false, {}, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    InputEvent e;
    // Starts as true so that rows expecting false pass only if the decoder writes the flag itself.
    bool used = true;
    bool decoded = decodeKey(c.key, c.hasFollowing ? &c.following : nullptr, codes, &e, &used);
    EXPECT_EQ(decoded, c.decoded) << c.what;
    EXPECT_EQ(used, c.usedFollowing) << c.what;
    // Without an event there are no fields to compare. If the two flags differ, the first
    // expectation has already reported the row.
    if (!decoded || !c.decoded) continue;
    EXPECT_EQ(e.type, InputEvent::kKey) << c.what;
    EXPECT_EQ(e.key, c.expectedKey) << c.what;
    EXPECT_EQ(e.modifiers, c.modifiers) << c.what;
  }
}

// The position 12, 7 must come through unchanged. A click counts like a press because ncurses can
// merge a quick press and release into one BUTTON1_CLICKED report, in which case no separate press
// arrives.
TEST(KeyDecoder, MouseReportsOnlyFirstButtonPresses) {
  struct Case {
    unsigned long state;
    bool decoded;
  } cases[] = {
      {BUTTON1_PRESSED, true},   {BUTTON1_CLICKED, true},  {BUTTON1_RELEASED, false},
      {BUTTON3_PRESSED, false},  {REPORT_MOUSE_POSITION, false}, {BUTTON4_PRESSED, false},
  };
  for (const Case& c : cases) {
    InputEvent e;
    EXPECT_EQ(decodeMouse(c.state, 12, 7, &e), c.decoded) << c.state;
    if (!c.decoded) continue;
    EXPECT_EQ(e.type, InputEvent::kMouse);
    EXPECT_EQ(e.x, 12);
    EXPECT_EQ(e.y, 7);
  }
}

}  // namespace
}  // namespace tui
