// The status line: a result set by the program stays until the user's next key or click
// (also when the key that set it was the last one), NULL or "" brings the key hints of
// the focused control back, and the scripted display records every result shown.
#include "window_test_support.h"

namespace {

using winuitest::ScriptScope;

// Each test queues steps on the scripted display first and then makes a blocking modal call,
// during which the steps run against the live dialog or sheet. A step reads the line by building a
// scene and taking its last window, and stores what it sees in locals of the test. The assertions
// on those values follow once the modal call has returned.
const char kDialog[] =
    "DIALOG 30 0 0 60 10 \"Status\" CENTER\n"
    "CONTROL 101 EDIT 12 1 20 1 \"\" TABSTOP\n"
    "CONTROL 102 COMBOBOX 12 2 20 1 \"\" TABSTOP\n"
    "CONTROL 103 BUTTON 12 4 10 1 \"&Save\" TABSTOP\n"
    "CONTROL 1 DEFBUTTON 12 8 10 1 \"OK\" TABSTOP GROUP\n"
    "CONTROL 2 BUTTON 24 8 10 1 \"Cancel\" TABSTOP\n"
    "END\n";

// Button 103 sets the result from inside its own command, so the click that causes the result must
// not also wipe it. OK and Cancel end the dialog with their own ids, which is the value
// DialogBoxParamA hands back.
INT_PTR statusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == 103) WinuiSetStatusText(GetDlgItem(dialog, 103), "Saved to odbc.ini");
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
  return TRUE;
}

struct StatusSeen {
  std::string text;
  bool result = false;
};

TEST(StatusLine, AResultStaysUntilTheNextKeyAndThenTheHintsReturn) {
  ScriptScope scope;
  HMODULE module = winuitest::loadResources(kDialog);
  std::vector<StatusSeen> seen;
  // Builds a fresh scene at each call and copies the two values out, because the scene is gone
  // when the step ends.
  auto look = [&] {
    const winui::Scene scene = winui::buildScene();
    const winui::SceneWindow& w = scene.windows.back();
    seen.push_back(StatusSeen{w.status, w.statusIsResult});
  };
  // Starts as TRUE so that the final EXPECT_FALSE holds only if the last step ran and the call
  // refused the unknown handle.
  BOOL foreign = TRUE;
  scope.display.then(look)
      .click(103)  // the button's own command sets the result
      .then(look)
      .key(winui::kKeyTab)  // the next key clears it
      .then(look)
      .then([&] { WinuiSetStatusText(GetActiveWindow(), "Connection established"); })
      .then(look)
      .then([&] { WinuiSetStatusText(GetDlgItem(GetActiveWindow(), 101), nullptr); })
      .then(look)
      .then([&] { foreign = WinuiSetStatusText(reinterpret_cast<HWND>(0x1234), "x"); })
      .cancel();
  EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(30), nullptr, statusProc, 0), IDCANCEL);
  winuiFreeResourceFile(module);
  // Five looks were queued; stopping here on a different number keeps the indexing below within
  // the vector.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].text, "Tab next \xC2\xB7 Enter OK \xC2\xB7 Esc cancel");  // the edit box has the focus
  EXPECT_FALSE(seen[0].result);
  EXPECT_EQ(seen[1].text, "Saved to odbc.ini");
  EXPECT_TRUE(seen[1].result);
  // The click left the focus on button 103, so one Tab reaches OK, and the hint for Enter changes
  // from "OK" to "press".
  EXPECT_EQ(seen[2].text, "Tab next \xC2\xB7 Enter press \xC2\xB7 Esc cancel");  // Tab moved on to OK
  EXPECT_FALSE(seen[2].result);
  EXPECT_EQ(seen[3].text, "Connection established");
  EXPECT_TRUE(seen[4].text.rfind("Tab next", 0) == 0) << seen[4].text;
  EXPECT_FALSE(seen[4].result);
  EXPECT_FALSE(foreign);
  // Neither the nullptr reset nor the refused call adds an entry here.
  EXPECT_EQ(scope.display.statusTexts, (std::vector<std::string>{"Saved to odbc.ini", "Connection established"}));
}

TEST(StatusLine, APageSetsTheLineOfItsSheet) {
  const char pages[] =
      "DIALOG 10 0 0 76 18 \"One\" CHILD\n"
      "CONTROL 101 EDIT 2 1 20 1 \"\" TABSTOP\n"
      "END\n";
  ScriptScope scope;
  HMODULE module = winuitest::loadResources(pages);
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof(page);
  page.hInstance = module;
  page.pszTemplate = MAKEINTRESOURCEA(10);
  page.pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof(header);
  header.pszCaption = "Sheet";
  header.nPages = 1;
  header.ppsp = &page;
  std::string shown;
  std::string hints;
  scope.display
      .then([&] { hints = winui::buildScene().windows.back().status; })
      .then([&] {
        HWND frame = GetActiveWindow();
        // Control 101 is a child of the page, not of the frame, so the current page's window is
        // fetched first.
        HWND active = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_TRUE(WinuiSetStatusText(GetDlgItem(active, 101), "Packages bound to DB1"));
        shown = winui::buildScene().windows.back().status;
      })
      .cancel();
  EXPECT_EQ(PropertySheetA(&header), 0);
  winuiFreeResourceFile(module);
  EXPECT_EQ(hints, "Tab next \xC2\xB7 Enter OK \xC2\xB7 Esc cancel \xC2\xB7 F1 help \xC2\xB7 F6 page");
  EXPECT_EQ(shown, "Packages bound to DB1");
}

}  // namespace
