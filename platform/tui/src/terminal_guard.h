// Gives the terminal back to the shell whatever way the program ends: at the end of the
// last dialog (the display calls endwin), at exit, and on the signals that end or stop
// a program from its terminal. The display runs inside a host program (the ODBC
// installer may have loaded it anywhere), so it keeps the host's own signal actions:
//
//   SIGINT, SIGTERM, SIGHUP, SIGQUIT  restore the terminal, put the previous action
//                                     back and deliver the signal again, so the
//                                     program ends as it would have (or the host's
//                                     handler runs; the display then takes the
//                                     terminal again and redraws).
//   SIGTSTP (Ctrl-Z)                  restore, stop; when continued, take the terminal
//                                     again and redraw.
//   SIGWINCH                          note the resize and wake the display (a host
//                                     handler is called as well).
// A signal the process ignores stays ignored. The handlers only use async-signal-safe
// calls (write, fcntl, tcsetattr, sigaction, raise): the restore is a byte string
// prepared in advance (leave the alternate screen, show the cursor, keypad and mouse
// off, plain attributes) and the terminal modes saved before curses changed them.
//
// One terminal per process. Set up and install from the display's thread; the handlers
// run on whatever thread receives the signal.
#pragma once

#include <termios.h>

#include <string>

namespace tui {

// The terminal to restore, its modes before the display changed them, and the bytes
// that end the display's terminal modes. Call before the terminal is changed.
void guardPrepare(int terminalFd, const termios& shellModes, const std::string& resetBytes);
// Whether the terminal is in the display's modes now (only then is anything restored).
void guardSetActive(bool active);
// Installs the handlers (keeping the previous actions); wakeFd is written to (one byte,
// non-blocking) when the display must look at the flags below. Installing again is
// harmless.
void guardInstallHandlers(int wakeFd);
// Puts the previous actions back.
void guardRemoveHandlers();
// Restores the terminal now when it is active (async-signal-safe).
void guardRestoreNow();

// Set by the handlers, read and cleared by the display's thread.
bool guardTakeResized();        // the terminal changed its size
bool guardTakeResumeNeeded();   // a signal restored the terminal and the program went on

}  // namespace tui
