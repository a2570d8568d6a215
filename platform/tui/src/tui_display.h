// The terminal display: draws the dialog manager's scenes with ncursesw on /dev/tty and
// turns the keys (and mouse clicks) read there into input events. libhyvtui.so is loaded
// by the dialog manager on demand and made through hyvtuiCreateDisplay.
//
// The terminal is opened on /dev/tty, never on stdin / stdout (they may be redirected;
// the host program may be anything). Curses takes the terminal when the first modal
// loop starts and gives it back when the last one ends (and on exit and signals, see
// terminal_guard.h), so between two dialogs the host has its terminal as it was.
//
// Locale: ncursesw converts characters with the C library's multibyte functions. The
// display never changes the process locale; it makes the environment's LC_CTYPE the
// calling thread's locale (uselocale) for the time of each of its curses calls and puts
// the thread's previous locale back. When that code set is not UTF-8 the display draws
// ASCII only (box lines as + - |, other characters as '?').
//
// NO_COLOR (set and not empty) turns colours off; attributes (reverse, bold, dim,
// underline) stay.
//
// Threads: as the Display interface says, every function but wake() is called on the
// modal loop's thread; wake() may be called from any thread and never blocks (one byte
// into a non-blocking pipe that nextEvent polls with the terminal).
#pragma once

#include "winui/display.h"

#define HYVTUI_API __attribute__((visibility("default")))

// Makes the terminal display, or returns null with *reason set when the process has no
// usable terminal (no /dev/tty, TERM unset or unknown, a terminal that cannot move the
// cursor). Nothing on the terminal changes until the first dialog is shown.
extern "C" HYVTUI_API winui::Display* hyvtuiCreateDisplay(const char** reason);
