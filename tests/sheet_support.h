// Running the real sheet through the installer with the scripted display, and looking at
// controls while it runs.
#pragma once
#include <string>

#include "installer_support.h"
#include "winui/scripted_display.h"
#include "winui/winuser.h"

namespace hyvtest {

struct ScriptScope {
  winui::ScriptedDisplay display;
  ScriptScope() { winui::setDisplay(&display); }
  ~ScriptScope() { winui::setDisplay(nullptr); }
};

// The active page of the running sheet (the top modal window must be the sheet).
inline HWND activePage() {
  return reinterpret_cast<HWND>(SendMessageA(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
}
inline HWND pageControl(int id) { return GetDlgItem(activePage(), id); }
inline std::string controlText(HWND control) {
  char buffer[512];
  buffer[0] = '\0';
  GetWindowTextA(control, buffer, sizeof(buffer));
  return buffer;
}

}  // namespace hyvtest
