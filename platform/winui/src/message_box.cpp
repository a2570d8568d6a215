// MessageBoxA: a modal dialog built in code with the text, the caption and the
// buttons of the style.
#include <algorithm>

#include "dialogs.h"
#include "display_registry.h"
#include "request_display.h"
#include "text_layout.h"
#include "window_procs.h"

namespace winui {
namespace {

// Runs a message box from building to answer. MessageBoxA creates the dialog and its controls with
// empty rectangles and stores the style, the body and the default button id in the window.
// layoutMessageBox reads these back and computes all positions, so it can run again without the
// caller's arguments. runModal then feeds events until messageBoxProc ends the dialog with a
// button id, which becomes the return value.
struct Button {
  int id;
  const char* text;
};

// The order here is the order on screen: MessageBoxA creates the controls in it, and
// layoutMessageBox pairs its widths with the button children by position. Unlisted types get a
// lone OK, so the list is never empty.
std::vector<Button> buttonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// Ends the dialog with the id of the command, provided that a control with this id exists.
INT_PTR messageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (GetDlgItem(dialog, id)) {
    EndDialog(dialog, id);
  } else if (id == IDCANCEL) {
    // Esc on a box without Cancel: a lone OK button closes it, a question is answered No
    // (the answer that changes nothing).
    if (GetDlgItem(dialog, IDNO)) EndDialog(dialog, IDNO);
    else if (GetDlgItem(dialog, IDOK)) EndDialog(dialog, IDOK);
  }
  return TRUE;
}

}  // namespace
}  // namespace winui

using namespace winui;

namespace winui {

void layoutMessageBox(HWND dialog) {
  std::string title, body;
  UINT style = 0;
  {
    // The lock covers only the copying. Measuring and wrapping work on the copies, and the window
    // is looked up again afterwards because it may be gone by then.
    ModelLock lock;
    Window* w = findWindow(dialog);
    if (!w || w->dialogKind != kSceneMessageBox) return;
    title = w->text;
    body = w->messageText;
    style = w->messageBoxStyle;
  }
  int sw, sh;
  screenSize(&sw, &sh);
  std::vector<Button> buttons = buttonsOf(style);
  std::vector<int> widths;
  // Starts at -2 to cancel the gap added after the last button: two buttons 10 wide give -2 + 12 +
  // 12 = 22.
  int buttonsWidth = -2;
  for (const Button& b : buttons) {
    widths.push_back(buttonWidthFor(b.text, 10));
    buttonsWidth += widths.back() + 2;
  }
  // The widest of body, title and button row counts, between 20 cells and the screen less 8. On an
  // 80-cell screen a longer body wraps at 72.
  int textWidth = std::min(std::max({textCells(body), textCells(title) + 4, buttonsWidth, 20}), std::max(20, sw - 8));
  std::vector<std::string> lines = wrapText(body, textWidth);
  int maxLines = std::max(1, sh - 8);
  if (static_cast<int>(lines.size()) > maxLines) lines.resize(maxLines);
  // Three lines give a height of 8: text in rows 1 to 3, buttons in row 6.
  int width = textWidth + 4, height = static_cast<int>(lines.size()) + 5;
  std::string shown;
  for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
  {
    ModelLock lock;
    Window* w = findWindow(dialog);
    if (!w) return;
    w->rect = RECT{w->rect.left, w->rect.top, w->rect.left + width, w->rect.top + height};
    int x = (width - buttonsWidth) / 2;
    size_t next = 0;
    for (HWND c : w->children) {
      Window* cw = findWindow(c);
      if (!cw) continue;
      if (cw->kind == WindowKind::kStatic) {
        cw->text = shown;
        cw->rect = RECT{2, 1, 2 + textWidth, 1 + static_cast<LONG>(lines.size())};
      } else if (cw->kind == WindowKind::kButton && next < widths.size()) {
        cw->rect = RECT{x, height - 2, x + widths[next], height - 1};
        x += widths[next++] + 2;
      }
    }
  }
  centreOnScreen(dialog);
}

}  // namespace winui

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  DisplayScope displayScope(owner);
  Display* display = displayScope.display();
  if (!display) return 0;
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  std::vector<Button> buttons = buttonsOf(style);
  // The second-button flag gives index 1. An index past the end falls back to the last button, so
  // asking for the third of Yes and No selects No.
  const size_t defaultIndex = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
  HWND dialog = createEmptyDialog(title, 20, 5, messageBoxProc, kSceneMessageBox);
  if (!dialog) return 0;
  {
    ModelLock lock;
    Window* w = findWindow(dialog);
    w->owner = findWindow(owner) ? owner : nullptr;
    w->messageBoxStyle = style;
    w->messageText = body;
    w->defaultId = buttons[defaultIndex].id;
  }
  createControl(dialog, WindowKind::kStatic, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_MULTILINE, "", RECT{}, true, true);
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD type = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    createControl(dialog, WindowKind::kButton, buttons[i].id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type,
                  buttons[i].text, RECT{}, true, true);
  }
  // Laid out for the screen as it is now, and again whenever it changes its size.
  layoutMessageBox(dialog);
  // Focus needs the button to exist, so it comes after the controls are created.
  SetFocus(GetDlgItem(dialog, buttons[defaultIndex].id));
  ModalInfo info;
  info.kind = kSceneMessageBox;
  info.window = dialog;
  info.caption = title;
  info.text = body;
  info.style = style;
  INT_PTR result = runModal(dialog, display, info);
  destroyTree(dialog);
  modelChanged();
  return static_cast<int>(result);
}
