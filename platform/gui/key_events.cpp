/*
 * Translates one GDK key press into a key event: named keys go through a table first, and
 * everything else is taken as a Unicode character. The modifiers are collected before the key is
 * known, because the character path then edits them: a plain typed character loses its Shift,
 * while a Ctrl or Alt combination keeps it and has its letter lowered.
 */
#include "key_events.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdk.h>

namespace hyvgui {

namespace {

// Keypad variants fold onto the main keys, so the dialog manager sees one code for both. kKeyNone
// means no table entry and sends the caller to the character path.
int specialKey(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return winui::kKeyTab;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return winui::kKeyEnter;
    case GDK_KEY_Escape: return winui::kKeyEscape;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return winui::kKeyUp;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return winui::kKeyDown;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return winui::kKeyLeft;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return winui::kKeyRight;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return winui::kKeyHome;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return winui::kKeyEnd;
    case GDK_KEY_BackSpace: return winui::kKeyBackspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return winui::kKeyDelete;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return winui::kKeyPageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return winui::kKeyPageDown;
    case GDK_KEY_F1: return winui::kKeyF1;
    case GDK_KEY_F4: return winui::kKeyF4;
    case GDK_KEY_F6: return winui::kKeyF6;
    default: return winui::kKeyNone;
  }
}

}  // namespace

bool keyEventFor(unsigned keyval, unsigned state, unsigned unicode, winui::InputEvent* event) {
  *event = winui::InputEvent{};
  event->type = winui::InputEvent::kKey;
  unsigned modifiers = 0;
  if (state & GDK_SHIFT_MASK) modifiers |= winui::kModShift;
  if (state & GDK_CONTROL_MASK) modifiers |= winui::kModCtrl;
  if (state & GDK_MOD1_MASK) modifiers |= winui::kModAlt;
  if (keyval == GDK_KEY_ISO_Left_Tab) modifiers |= winui::kModShift;  // Shift-Tab's own key value
  int key = specialKey(keyval);
  if (key == winui::kKeyNone) {
    // Control characters, DEL, surrogates and values past 0x10FFFF are not text. A key without a
    // character has unicode 0, so Shift alone or F5 ends here.
    if (unicode < 0x20 || unicode == 0x7F || unicode >= 0x110000 || (unicode >= 0xD800 && unicode <= 0xDFFF))
      return false;
    key = static_cast<int>(unicode);
    // A typed character carries its shift already; with Ctrl or Alt the dialog manager
    // reads the letter itself (Alt+D, Ctrl-A), which it expects in lower case.
    if (modifiers & (winui::kModCtrl | winui::kModAlt)) {
      // Alt+Shift+D arrives as 'D' (68) and leaves as 'd' (100), with both modifiers kept.
      if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    } else {
      modifiers &= ~static_cast<unsigned>(winui::kModShift);
    }
  }
  event->key = key;
  event->modifiers = modifiers;
  return true;
}

}  // namespace hyvgui
