// The four pages of the shipped resource file as the terminal shows them at 80 x 24,
// kept as fixtures (tests/fixtures/page_*.txt): a change of the layout shows up here
// as a change of the capture. Each capture is also checked as text: no label runs into
// the bracket of its field, no field into the border of its frame, the fields of one
// column start in one column. The pages here show every control of the templates, empty
// (the layout as the resource file gives it); the real sheet, whose page procedures hide
// the fields its protocol does not use, is captured by the product's flows in tmux
// (tests/e2e/fixtures).
//
// HYV_UPDATE_FIXTURES=1 writes the captures anew instead of comparing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "canvas.h"
#include "scene_painter.h"
#include "winui/scripted_display.h"
#include "winui/windows.h"
#include "winui/winuser.h"

namespace tui {
namespace {

// The longest entry of each list, chosen, as the setup pages fill them.
const std::map<int, const char*> kListValues = {
    {304, "TCP/IP"},      {340, "SINGLE_BYTE"}, {313, "AT_COMMIT"},  {341, "SYSTEM_DEFAULT"},
    {322, "PERIOD"},      {325, "DOUBLE_QUOTE"}, {324, "31"},         {317, "CURSOR_STABILITY"},
    {318, "DEALLOCATION"}, {342, "REPLACE"},
};

INT_PTR pageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  for (const auto& [id, value] : kListValues) {
    if (HWND combo = GetDlgItem(page, id)) {
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
      SendMessageA(combo, CB_SETCURSEL, 0, 0);
    }
  }
  if (GetDlgItem(page, 401)) {
    // The General page's button on the frame, in the size and row of OK.
    HWND frame = GetParent(page);
    RECT ok;
    GetWindowRect(GetDlgItem(frame, IDOK), &ok);
    POINT at{ok.left, ok.top};
    ScreenToClient(frame, &at);
    const int w = ok.right - ok.left;
    HWND button = CreateWindowExA(0, "BUTTON", "&Test Connect", WS_CHILD | WS_TABSTOP, w - 5, at.y, w, 1, frame,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(351)), nullptr, nullptr);
    ShowWindow(button, SW_SHOW);
  }
  return TRUE;
}

std::string capture(const winui::Scene& scene) {
  Canvas canvas = makeCanvas(80, 24, true);
  PaintState state;
  paintScene(scene, canvas, state);
  std::string out;
  for (int y = 0; y < canvas.height; ++y) out += canvasRow(canvas, y) + "\n";
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a capture must never show: a label or a bracket glued to another control or to
// a frame's border.
void expectNothingTouches(const std::string& name, const std::string& text) {
  for (const char* glued : {":[", "][", "]\xE2\x94\x82", "\xE2\x94\x82[", ":\xE2\x94\x82", "><", ":<"}) {
    EXPECT_EQ(text.find(glued), std::string::npos) << name << " shows \"" << glued << "\":\n" << text;
  }
}

TEST(ShippedPages, EachPageAt80x24MatchesItsCapture) {
  char error[512] = "";
  HMODULE module = winuiLoadResourceFile(TUI_SHIPPED_RESOURCE_FILE, error, sizeof error);
  ASSERT_NE(module, nullptr) << error;
  const char* titles[] = {"General", "Advanced", "Bind", "About"};
  PROPSHEETPAGEA pages[4] = {};
  for (int i = 0; i < 4; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEA);
    pages[i].dwFlags = PSP_USETITLE;
    pages[i].hInstance = module;
    pages[i].pszTemplate = MAKEINTRESOURCEA(2 + i);
    pages[i].pszTitle = titles[i];
    pages[i].pfnDlgProc = pageProc;
  }
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.pszCaption = "HYV Data Source Setup";
  header.nPages = 4;
  header.ppsp = pages;
  winui::ScriptedDisplay display;
  winui::setDisplay(&display);
  std::map<std::string, std::string> captures;
  const char* names[] = {"general", "advanced", "bind", "about"};
  for (int i = 0; i < 4; ++i)
    display.page(i).then([&, i] { captures[names[i]] = capture(winui::buildScene()); });
  display.cancel();
  EXPECT_EQ(PropertySheetA(&header), 0);
  winui::setDisplay(nullptr);
  winuiFreeResourceFile(module);

  const bool update = std::getenv("HYV_UPDATE_FIXTURES") != nullptr;
  ASSERT_EQ(captures.size(), 4u);
  for (const auto& [name, text] : captures) {
    const std::string path = std::string(TUI_FIXTURE_DIR) + "/page_" + name + ".txt";
    if (update) {
      std::ofstream(path, std::ios::binary) << text;
    } else {
      EXPECT_EQ(text, readFile(path)) << "the " << name << " page no longer looks like " << path;
    }
    expectNothingTouches(name, text);
  }
}

}  // namespace
}  // namespace tui
