// Questions to the terminfo database, kept apart because <term.h> defines macros with
// everyday names (lines, columns, ...). Call from the display's thread.
#pragma once

#include <string>

namespace tui {

// Whether the terminal type can be used on fd: it is known and can move the cursor.
// Leaves no terminal set up behind. On failure *reason says why.
bool probeTerminal(const char* term, int fd, std::string* reason);

// A string capability of the terminal that curses has set up ("" when it has none).
std::string terminfoString(const char* capability);

// The sequence that turns the mouse reports curses asked for on or off (the terminal's
// XM capability, else the xterm one).
std::string mouseSequence(bool on);

}  // namespace tui
