// Turns the desktop's key presses into the dialog manager's input events.
//
// Every key goes to the dialog manager, which owns focus, Tab order, accelerators, the
// default button and Esc: the window draws what the model decides, so it behaves as the
// terminal sheet does. Modifier keys alone give nothing.
//
// Pure (GDK key values and state bits in, an InputEvent out); any thread.
#pragma once
#include "winui/display.h"

namespace hyvgui {

// False when the key means nothing to the dialog manager (a modifier alone, a dead key).
// keyval and state are GDK's; unicode is gdk_keyval_to_unicode(keyval).
bool keyEventFor(unsigned keyval, unsigned state, unsigned unicode, winui::InputEvent* event);

}  // namespace hyvgui
