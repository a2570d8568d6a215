/*
 * Runs a table of key presses through keyEventFor() and compares the resulting events field by
 * field; the GDK values are passed by hand, so no window or display is needed.
 */
#include "key_events.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace hyvgui {
namespace {

TEST(KeyEvents, DesktopKeysBecomeTheDialogManagersKeys) {
  using winui::kModAlt;
  using winui::kModCtrl;
  using winui::kModShift;
  struct Case {
    // These three follow the order of keyEventFor()'s parameters; key and modifiers are compared
    // only in rows where sent is true.
    unsigned keyval, state, unicode;
    bool sent;
    int key;
    unsigned modifiers;
  } cases[] = {
      {GDK_KEY_d, 0, 'd', true, 'd', 0},
      {GDK_KEY_D, GDK_SHIFT_MASK, 'D', true, 'D', 0},  // the shift is in the character
      {GDK_KEY_D, GDK_MOD1_MASK | GDK_SHIFT_MASK, 'D', true, 'd', kModAlt | kModShift},  // Alt+D: the accelerator
      {GDK_KEY_a, GDK_CONTROL_MASK, 'a', true, 'a', kModCtrl},
      {GDK_KEY_udiaeresis, 0, 0xFC, true, 0xFC, 0},
      {GDK_KEY_space, 0, ' ', true, ' ', 0},
      {GDK_KEY_Tab, 0, '\t', true, winui::kKeyTab, 0},
      {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, 0, true, winui::kKeyTab, kModShift},
      {GDK_KEY_Return, 0, '\r', true, winui::kKeyEnter, 0},
      {GDK_KEY_KP_Enter, 0, '\r', true, winui::kKeyEnter, 0},
      {GDK_KEY_Escape, 0, 0x1B, true, winui::kKeyEscape, 0},
      {GDK_KEY_F1, 0, 0, true, winui::kKeyF1, 0},
      {GDK_KEY_Down, GDK_MOD1_MASK, 0, true, winui::kKeyDown, kModAlt},
      {GDK_KEY_Page_Down, GDK_CONTROL_MASK, 0, true, winui::kKeyPageDown, kModCtrl},
      {GDK_KEY_BackSpace, 0, 8, true, winui::kKeyBackspace, 0},
      {GDK_KEY_Shift_L, GDK_SHIFT_MASK, 0, false, 0, 0},  // a modifier alone
      {GDK_KEY_Control_L, 0, 0, false, 0, 0},
      {GDK_KEY_F6, GDK_SHIFT_MASK, 0, true, winui::kKeyF6, kModShift},
      {GDK_KEY_F5, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    winui::InputEvent e;
    // A wrong return value stops the whole test, since the event's fields mean nothing then, while
    // a failed EXPECT below lets the remaining rows run.
    ASSERT_EQ(keyEventFor(c.keyval, c.state, c.unicode, &e), c.sent) << std::hex << c.keyval;
    // A rejected key has no event to compare, so the zeros in its row are mere fillers.
    if (!c.sent) continue;
    EXPECT_EQ(e.type, winui::InputEvent::kKey);
    EXPECT_EQ(e.key, c.key) << std::hex << c.keyval;
    EXPECT_EQ(e.modifiers, c.modifiers) << std::hex << c.keyval;
  }
}

}  // namespace
}  // namespace hyvgui
