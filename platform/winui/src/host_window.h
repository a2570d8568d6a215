// The X window of a graphical host's own window handle, so that the desktop display can
// keep the sheet above the host and centred on it.
//
// A host that passes a GTK widget has GTK loaded in this process; its functions are
// looked up there at run time (never linked: the host may run GTK 2, which cannot share a
// process with another major version). The handle is only used when it reads as a GTK
// widget: memory that cannot be read, or an object of another type, gives 0.
//
// Called on the host's thread (the one that called ConfigDSN), which is GTK's thread.
#pragma once
#include <cstdint>

#include "winui/winuser.h"

namespace winui {

// The X window id of the top-level window of owner, or 0 when there is none to find.
uint64_t hostXWindowOf(HWND owner);

}  // namespace winui
