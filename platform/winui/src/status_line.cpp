/*
 * Supplies the status line of a modal window: a stored result text, or key hints while there is
 * none. WinuiSetStatusText stores the text under the model lock and reports the change after
 * releasing it; clearStatusResult removes it in the same way. buildScene prefers the stored text
 * and otherwise calls keyHints, which derives the hints afresh from the focus and the buttons
 * present. WinuiBusyCancelRequested draws such a scene at once, then asks the display about a
 * cancel.
 */
#include "status_line.h"

#include "display_registry.h"
#include "input.h"

namespace winui {

namespace {

// Looks at direct children only, so a control on a sheet's page is not found through the sheet.
Window* childWithId(Window* dialog, int id) {
  for (HWND c : dialog->children)
    if (Window* w = findWindow(c); w && w->id == id && w->kind != WindowKind::kDialog) return w;
  return nullptr;
}

void append(std::string* hints, const std::string& hint) {
  if (hint.empty()) return;
  if (!hints->empty()) *hints += " \xC2\xB7 ";  // " · "
  *hints += hint;
}

}  // namespace

void clearStatusResult(HWND modal) {
  bool cleared = false;
  {
    ModelLock lock;
    if (Window* w = findWindow(modal); w && !w->statusText.empty()) {
      w->statusText.clear();
      cleared = true;
    }
  }
  if (cleared) modelChanged();
}

// Takes no lock itself; buildScene calls it with the model lock held.
std::string keyHints(Window* modal, bool sheet) {
  if (modal->dialogKind == kSceneHelp)
    return "\xE2\x86\x91\xE2\x86\x93 PgUp PgDn Space Home End scroll \xC2\xB7 q, Esc or Enter close";
  Window* focus = findWindow(modal->focus);
  std::string hints;
  if (modal->dialogKind == kSceneMessageBox) {
    // A message box: what Enter presses, Y / N where it asks, and what Esc does there.
    int buttons = 0;
    for (HWND c : modal->children)
      if (Window* w = findWindow(c); w && w->kind == WindowKind::kButton) ++buttons;
    if (focus && focus->kind == WindowKind::kButton) append(&hints, "Enter " + plainLabel(focus->text));
    if (childWithId(modal, IDYES)) append(&hints, "Y or N");
    // Cancel wins over No: Yes/No/Cancel shows "Esc cancel", Yes/No shows "Esc No", and a lone OK
    // button shows "Esc close".
    if (childWithId(modal, IDCANCEL)) append(&hints, "Esc cancel");
    else if (childWithId(modal, IDNO)) append(&hints, "Esc No");
    else if (buttons == 1) append(&hints, "Esc close");
    return hints;
  }
  if (sheet && modal->focus == modal->handle) append(&hints, "\xE2\x86\x90\xE2\x86\x92 page");
  append(&hints, "Tab next");
  WindowKind kind = focus ? focus->kind : WindowKind::kStatic;
  // An open list replaces the hints gathered so far, because Enter and Esc then act on the list.
  if (kind == WindowKind::kComboBox && focus->dropped)
    return "\xE2\x86\x91\xE2\x86\x93 choose \xC2\xB7 Enter or Space take \xC2\xB7 Esc close list";
  switch (kind) {
    case WindowKind::kComboBox: append(&hints, "\xE2\x86\x90\xE2\x86\x92 change \xC2\xB7 Space list"); break;
    case WindowKind::kCheckBox: append(&hints, "Space toggle"); break;
    case WindowKind::kRadioButton: append(&hints, "\xE2\x86\x90\xE2\x86\x92 choose"); break;
    default: break;
  }
  if (kind == WindowKind::kButton) {
    append(&hints, "Enter press");
  } else {
    int defaultId = sheet ? IDOK : modal->defaultId;
    Window* def = childWithId(modal, defaultId);
    if (def && def->enabled) append(&hints, "Enter " + plainLabel(def->text));
  }
  bool canCancel = sheet || childWithId(modal, IDCANCEL) != nullptr;
  // Without an IDCANCEL child, an enabled button whose label reads as cancel still earns the Esc
  // hint.
  if (!canCancel) {
    for (HWND c : modal->children) {
      Window* w = findWindow(c);
      if (w && w->kind == WindowKind::kButton && w->enabled && isCancelLabel(w->text)) canCancel = true;
    }
  }
  if (canCancel) append(&hints, "Esc cancel");
  if (sheet || childWithId(modal, IDHELP_SHEET)) append(&hints, "F1 help");
  if (sheet) append(&hints, "F6 page");
  return hints;
}

}  // namespace winui

using namespace winui;

extern "C" BOOL WinuiSetStatusText(HWND window, LPCSTR text) {
  std::string shown = text ? text : "";
  for (char& c : shown)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  HWND owner;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return FALSE;
    while (Window* parent = findWindow(w->parent)) w = parent;
    // The climb ends at the outermost window, so text set through a page or control lands on the
    // window buildScene reads. Null text is stored as empty, which brings the hints back.
    w->statusText = shown;
    owner = w->handle;
  }
  if (!shown.empty())
    if (Display* display = displayForWake()) display->statusShown(owner, shown);
  modelChanged();
  return TRUE;
}

extern "C" BOOL WinuiBusyCancelRequested(void) {
  Display* display = displayForWake();
  if (!display) return FALSE;
  display->render(buildScene());
  return display->cancelRequested() ? TRUE : FALSE;
}
