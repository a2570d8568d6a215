// The package bind sequence: logon through the logon dialog, then three command lines
// for the bind library (DEFAULT with the bind options, BIND, CLEAN) built from the data
// source's profile values, then logoff.
//
// The bind library's command-line grammar cannot quote: a value runs to the next blank.
// A value holding a blank (or any other white space) would therefore add options of its
// own, and a line longer than the 1024-byte command buffer would not fit it. All three
// lines are built before the first is sent; when a value would do either, nothing is
// sent, a message names the setting, and the session is logged off.
//
// Threads: the property sheet's thread (the Bind button's command). The caller's window
// owns the logon dialog and every message box.
#pragma once
#include <cstddef>

#include "winui/winuser.h"

// The three command lines and, when one cannot be built, why and for which setting.
struct BindCommandLines {
  enum Problem { none, valueHasBlank, lineTooLong };
  char defaults[1024];
  char bind[1024];
  char clean[1024];
  Problem problem;
  const char* setting;  // the profile key of the value that could not be carried
  char place[256];      // where the packages go: the Location, or the Database (UDB)
};

// Builds the three lines from the profile (section sharedDsnName of profileFileName).
// True when all three were built; false with problem and setting set otherwise.
bool buildBindCommandLines(BindCommandLines* lines);

// The value as the C library's atoi would read it, without atoi's undefined overflow:
// true only when it reads as exactly 1.
bool readsAsOne(const char* value);

// Runs the whole sequence for the data source being edited. No result: every outcome
// but success is shown in a message box (caption string 20163); success is told on the
// status line ("Packages bound to <location>").
void bindPackages(HWND page);
