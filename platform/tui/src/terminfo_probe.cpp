/*
 * Asks terminfo about a terminal type before curses uses it, and about single capabilities of the
 * current one afterwards.
 */
#include "terminfo_probe.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace tui {

namespace {
// tigetstr has two failure values: null for an absent capability and (char*)-1 for a name that is
// not a string capability.
bool present(const char* s) { return s && s != reinterpret_cast<const char*>(-1) && *s; }
}  // namespace

bool probeTerminal(const char* term, int fd, std::string* reason) {
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term, fd, &error) != OK) {
    if (error == 0) *reason = std::string("the terminal type \"") + term + "\" is not known to terminfo";
    else if (error == 1) *reason = std::string("the terminal type \"") + term + "\" is a hardcopy terminal";
    else *reason = "the terminfo database cannot be found";
    return false;
  }
  const bool usable = present(tigetstr(const_cast<char*>("cup")));
  // The earlier terminal is made current before the probed one is freed; otherwise cur_term would
  // point at freed memory.
  TERMINAL* probe = set_curterm(previous);
  del_curterm(probe);
  if (!usable) *reason = std::string("the terminal type \"") + term + "\" cannot move the cursor";
  return usable;
}

std::string terminfoString(const char* capability) {
  const char* s = tigetstr(const_cast<char*>(capability));
  return present(s) ? std::string(s) : std::string();
}

std::string mouseSequence(bool on) {
  const char* xm = tigetstr(const_cast<char*>("XM"));
  if (present(xm)) {
    const char* s = tiparm(xm, on ? 1 : 0);
    if (s) return s;
  }
  return on ? "\x1b[?1000h" : "\x1b[?1000l";
}

}  // namespace tui
