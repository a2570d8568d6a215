// Which display the modal loops use: one set by a test, else the desktop display of the
// request now running (request_display.h), else the terminal display,
// loaded on first use from libhyvtui.so beside this library when the process has a
// terminal. Thread-safe.
#pragma once
#include "winui/display.h"

namespace winui {
// The display a test set with setDisplay() (the test variant only), or null.
Display* displaySetByTest();
// The display in use for waking, without creating one. Any thread.
Display* displayForWake();
}  // namespace winui
