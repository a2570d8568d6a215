// Test helpers for the window layer: a resource module from text, a recorder of the
// messages a dialog procedure receives, and a scripted display installed for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winui/resource.h"
#include "winui/scripted_display.h"
#include "winui/winuser.h"

namespace winuitest {

// Loads a resource module from text; fails the test when it does not parse.
inline HMODULE loadResources(const std::string& text) {
  char error[256] = "";
  HMODULE module = winuiLoadResourceText("test.rsc", text.data(), text.size(), error, sizeof(error));
  EXPECT_NE(module, nullptr) << error;
  return module;
}

// Installs a scripted display for the lifetime of the object.
struct ScriptScope {
  winui::ScriptedDisplay display;
  ScriptScope() { winui::setDisplay(&display); }
  ~ScriptScope() { winui::setDisplay(nullptr); }
};

// What one page or dialog procedure saw: "INIT", "SETACTIVE", "KILLACTIVE", "APPLY",
// "RESET", "HELP", "CMD <id> <code>".
struct Recorder {
  std::vector<std::string> seen;
  void add(const std::string& s) { seen.push_back(s); }
  std::string joined() const {
    std::string out;
    for (const auto& s : seen) out += (out.empty() ? "" : ", ") + s;
    return out;
  }
};

inline std::string notificationName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    default: return "NOTIFY " + std::to_string(static_cast<int>(code));
  }
}

}  // namespace winuitest
