// Which display a modal request gets: the terminal or the desktop window.
//
// A request whose owner is a window of another program (a handle this dialog manager did
// not make: a GTK widget, a Qt widget, any foreign pointer) comes from a graphical host,
// and gets the window when a display server can be reached (DISPLAY or WAYLAND_DISPLAY),
// else the terminal. A request owned by one of our windows, by the desktop window or by
// nobody (the command-line tool, the terminal tools) keeps the terminal. The variable
// HYV_SETUP_DISPLAY=terminal or =gui overrides both rules; other values are ignored.
//
// Pure: the caller gathers the facts.
#pragma once

namespace winui {

enum class DisplayOwner { kNone, kOwn, kForeign };
enum class DisplayChoice { kTerminal, kDesktop };

struct DisplayFacts {
  DisplayOwner owner = DisplayOwner::kNone;
  const char* override = nullptr;  // HYV_SETUP_DISPLAY, or null
  const char* x11 = nullptr;       // DISPLAY
  const char* wayland = nullptr;   // WAYLAND_DISPLAY
};

DisplayChoice chooseDisplay(const DisplayFacts& facts);

}  // namespace winui
