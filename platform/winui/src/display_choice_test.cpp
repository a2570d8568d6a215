/*
 * Runs chooseDisplay over a table of facts and expected answers, covering the owner rule, the
 * override, and empty or unknown values.
 */
#include "display_choice.h"

#include <gtest/gtest.h>

namespace winui {
namespace {

TEST(DisplayChoice, ForeignOwnersGetTheWindowWhenADisplayServerIsThere) {
  using O = DisplayOwner;
  constexpr DisplayChoice T = DisplayChoice::kTerminal, D = DisplayChoice::kDesktop;
  struct Case {
    // Filled by position as owner, override, x11, wayland. The last three share a type, so swapped
    // values would compile and silently test another rule.
    DisplayFacts facts;
    DisplayChoice expected;
  } cases[] = {
      {{O::kForeign, nullptr, ":0", nullptr}, D},
      {{O::kForeign, nullptr, nullptr, "wayland-0"}, D},
      {{O::kForeign, nullptr, "", ""}, T},        // empty values reach nothing
      {{O::kForeign, nullptr, nullptr, nullptr}, T},
      {{O::kOwn, nullptr, ":0", nullptr}, T},     // the tool's own window keeps the terminal
      {{O::kNone, nullptr, ":0", "wayland-0"}, T},
      {{O::kOwn, "gui", nullptr, nullptr}, D},    // the override wins both ways
      {{O::kForeign, "terminal", ":0", nullptr}, T},
      {{O::kForeign, "GUI", ":0", nullptr}, D},   // unknown values are ignored
      {{O::kOwn, "window", ":0", nullptr}, T},
      {{O::kForeign, "", ":0", nullptr}, D},
  };
  for (const Case& c : cases) {
    // The streamed facts identify the failing row; a null prints as "-" and an empty string as
    // nothing.
    EXPECT_EQ(chooseDisplay(c.facts), c.expected)
        << int(c.facts.owner) << " " << (c.facts.override ? c.facts.override : "-") << " "
        << (c.facts.x11 ? c.facts.x11 : "-") << " " << (c.facts.wayland ? c.facts.wayland : "-");
  }
}

}  // namespace
}  // namespace winui
