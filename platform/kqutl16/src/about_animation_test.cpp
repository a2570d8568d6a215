// The About animation on a dialog of the test's own, run by the scripted display: it
// changes the light and the hint while it runs, ends once the flag is set while the
// dialog's thread waits for it, and leaves the resting texts behind.
#include "kqutl16/about_animation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "winui/resource.h"
#include "winui/scripted_display.h"
#include "winui/winuser.h"

namespace {

const char kAbout[] =
    "DIALOG 5 0 0 76 18 \"About\" CENTER\n"
    "CONTROL 601 STATIC 1 1 74 1 \"Title\" CENTER\n"
    "CONTROL 602 STATIC 1 2 74 1 \"Subtitle\" CENTER\n"
    "CONTROL 603 STATIC 1 3 74 1 \"* * *\" CENTER\n"
    "CONTROL 604 STATIC 1 4 74 1 \"Ctrl-PgUp / Ctrl-PgDn or Alt+1..4 switch pages\" CENTER\n"
    "CONTROL 1 BUTTON 30 8 10 1 \"OK\" TABSTOP\n"
    "END\n";

std::string text(HWND dialog, int id) {
  char buffer[128] = "";
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return buffer;
}

struct Dialog {
  winui::ScriptedDisplay display;
  HMODULE module = winuiLoadResourceText("about.rsc", kAbout, sizeof(kAbout) - 1, nullptr, 0);
  Dialog() { winui::setDisplay(&display); }
  ~Dialog() {
    winui::setDisplay(nullptr);
    winuiFreeResourceFile(module);
  }
  void run() {
    display.cancel();
    DialogBoxParamA(module, MAKEINTRESOURCEA(5), nullptr,
                    [](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                      if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(d, IDCANCEL);
                      return message == WM_INITDIALOG ? TRUE : FALSE;
                    },
                    0);
  }
};

TEST(AboutAnimation, AnimatesUntilStoppedWhileTheDialogThreadWaitsAndLeavesTheRestingTexts) {
  Dialog d;
  ASSERT_NE(d.module, nullptr);
  std::set<std::string> lights;
  std::string title, subtitle, restingLight, restingHint;
  int wakesBefore = 0, wakesWhileRunning = 0;
  DWORD waited = WAIT_FAILED;
  d.display.then([&] {
    HWND page = GetActiveWindow();
    WvAboutDlgAnimate animation;
    animation.animWindow = page;
    wakesBefore = d.display.wakes();
    HANDLE thread = CreateThread(nullptr, 0, wvPerformAnimation, &animation, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Watch the light for a while (the deadline only bounds a broken animation).
    for (int i = 0; i < 400 && lights.size() < 3; ++i) {
      lights.insert(text(page, 603));
      Sleep(10);
    }
    wakesWhileRunning = d.display.wakes();
    // Stopped from this thread, which then blocks until the animation has ended.
    animation.animStop = 1;
    waited = WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    title = text(page, 601);
    subtitle = text(page, 602);
    restingLight = text(page, 603);
    restingHint = text(page, 604);
  });
  d.run();
  EXPECT_GE(lights.size(), 3u) << "the light moves";
  for (const auto& l : lights) {
    if (l == "* * *") continue;  // seen before the first frame
    EXPECT_NE(l.find('O'), std::string::npos) << l;
  }
  EXPECT_GT(wakesWhileRunning, wakesBefore) << "each change wakes the display";
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(title, "Title");
  EXPECT_EQ(subtitle, "Subtitle");
  EXPECT_EQ(restingLight, "* * *");
  EXPECT_EQ(restingHint, "Ctrl-PgUp / Ctrl-PgDn or Alt+1..4 switch pages");
}

TEST(AboutAnimation, EndsAtOnceWhenStoppedBeforeItStartsAndToleratesMissingWindows) {
  EXPECT_EQ(wvPerformAnimation(nullptr), 1u);
  WvAboutDlgAnimate animation;  // no window: the texts go nowhere
  animation.animStop = 1;
  EXPECT_EQ(wvPerformAnimation(&animation), 0u);
  animation.animStop = 0;
  HANDLE thread = CreateThread(nullptr, 0, wvPerformAnimation, &animation, 0, nullptr);
  Sleep(20);
  wvStopAnimation(&animation);  // wakes it from its wait between frames
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(AboutAnimation, PaintRedrawsAWindowAndRefusesAnythingElse) {
  Dialog d;
  BOOL painted = FALSE;
  int before = 0, after = 0;
  d.display.then([&] {
    before = d.display.wakes();
    painted = wvAboutDlgPaint(GetActiveWindow());
    after = d.display.wakes();
  });
  d.run();
  EXPECT_TRUE(painted);
  EXPECT_GT(after, before);
  EXPECT_FALSE(wvAboutDlgPaint(nullptr));
}

}  // namespace
