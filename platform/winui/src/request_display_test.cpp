// Tests of how a request reports its desktop window's failure: with the real display
// program beside the library, asked for a display server that is not there.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "winui/display.h"
#include "winui/windows.h"

namespace {

// The display program the library starts: beside libwinui.so.
std::string displayProgram() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&GetDesktopWindow), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  return path.substr(0, path.rfind('/') + 1) + "hyvsetup-gui";
}

TEST(RequestDisplay, AFailedWindowIsReportedUntilTheNextRequestStarts) {
  if (access(displayProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "hyvsetup-gui was not built (no GTK 3)";
  setenv("HYV_SETUP_DISPLAY", "gui", 1);
  setenv("DISPLAY", ":31999", 1);
  unsetenv("WAYLAND_DISPLAY");
  int foreignWindow = 0;
  EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(&foreignWindow), "text", "caption", MB_OK), 0);
  winui::DesktopDisplayOutcome outcome = winui::lastDesktopDisplayOutcome();
  EXPECT_TRUE(outcome.chosen);
  EXPECT_FALSE(outcome.lostWhileOpen);
  EXPECT_NE(outcome.failure.find("cannot open the display ':31999'"), std::string::npos) << outcome.failure;

  // A sheet that ends before it could choose a display says nothing of the last one.
  PROPSHEETHEADERA empty{};
  EXPECT_EQ(PropertySheetA(&empty), -1);
  outcome = winui::lastDesktopDisplayOutcome();
  EXPECT_FALSE(outcome.chosen);
  EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
}

}  // namespace
