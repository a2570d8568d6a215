/*
 * Picks a display by precedence: a recognised override decides at once, otherwise only a foreign
 * owner with a non-empty X11 or Wayland value gets the desktop.
 */
#include "display_choice.h"

#include <cstring>

namespace winui {

namespace {
bool set(const char* value) { return value && value[0] != '\0'; }
}  // namespace

DisplayChoice chooseDisplay(const DisplayFacts& facts) {
  if (set(facts.override)) {
    if (std::strcmp(facts.override, "terminal") == 0) return DisplayChoice::kTerminal;
    if (std::strcmp(facts.override, "gui") == 0) return DisplayChoice::kDesktop;
  }
  if (facts.owner == DisplayOwner::kForeign && (set(facts.x11) || set(facts.wayland))) return DisplayChoice::kDesktop;
  return DisplayChoice::kTerminal;
}

}  // namespace winui
