// Dialogs: creation from templates, the dialog window procedure and its default
// handling, DialogBoxParamA and EndDialog.
#include "dialogs.h"

#include <algorithm>

#include "display_registry.h"
#include "request_display.h"
#include "window_procs.h"

namespace winui {

namespace {

// Translates a template's style bits into window style bits and reports the window kind through
// kind. A control class that matches no case leaves *kind untouched, so the caller must preset it.
DWORD styleOfControl(const ControlTemplate& c, WindowKind* kind) {
  DWORD style = WS_CHILD;
  // The template stores the opposite of visible and enabled, so a control with no bits set ends up
  // visible and enabled.
  if (!(c.style & winuiStyleHidden)) style |= WS_VISIBLE;
  if (c.style & winuiStyleDisabled) style |= WS_DISABLED;
  if (c.style & winuiStyleTabStop) style |= WS_TABSTOP;
  if (c.style & winuiStyleGroup) style |= WS_GROUP;
  switch (c.controlClass) {
    case winuiClassStatic:
      *kind = WindowKind::kStatic;
      if (c.style & winuiStyleCenter) style |= SS_CENTER;
      if (c.style & winuiStyleRight) style |= SS_RIGHT;
      if (c.style & winuiStyleOwnerDraw) style |= SS_OWNERDRAW;
      if (c.style & winuiStyleMultiline) style |= SS_MULTILINE;
      break;
    case winuiClassGroupBox: *kind = WindowKind::kGroupBox; style |= BS_GROUPBOX; break;
    case winuiClassEdit:
      *kind = WindowKind::kEdit;
      style |= ES_AUTOHSCROLL;
      if (c.style & winuiStylePassword) style |= ES_PASSWORD;
      if (c.style & winuiStyleReadOnly) style |= ES_READONLY;
      if (c.style & winuiStyleNumber) style |= ES_NUMBER;
      if (c.style & winuiStyleMultiline) style |= ES_MULTILINE;
      break;
    case winuiClassButton:
      *kind = WindowKind::kButton;
      style |= (c.style & winuiStyleOwnerDraw) ? BS_OWNERDRAW : BS_PUSHBUTTON;
      break;
    case winuiClassDefButton: *kind = WindowKind::kButton; style |= BS_DEFPUSHBUTTON; break;
    case winuiClassCheckBox: *kind = WindowKind::kCheckBox; style |= BS_AUTOCHECKBOX; break;
    case winuiClassRadioButton: *kind = WindowKind::kRadioButton; style |= BS_AUTORADIOBUTTON; break;
    case winuiClassComboBox:
      *kind = WindowKind::kComboBox;
      style |= CBS_DROPDOWNLIST;
      if (c.style & winuiStyleOwnerDraw) style |= CBS_OWNERDRAWFIXED;
      break;
  }
  return style;
}

}  // namespace

// The size is preset to 80 by 24, which stands when displayForWake has no display to ask.
void screenSize(int* width, int* height) {
  *width = 80;
  *height = 24;
  if (Display* d = displayForWake()) d->size(width, height);
}

// Moves only top-level windows; one with a parent, or an unknown handle, is left as it is. The
// screen size is fetched before the model lock is taken, so the display is not queried under this
// lock.
void centreOnScreen(HWND window) {
  int sw, sh;
  screenSize(&sw, &sh);
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || w->parent) return;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  // A 40 by 10 window on an 80 by 24 screen lands at (20, 7). One 100 wide would get x = -10, so
  // the clamp keeps its left edge at 0.
  int x = std::max(0, (sw - width) / 2), y = std::max(0, (sh - height) / 2);
  w->rect = RECT{x, y, x + width, y + height};
}

// Adds the dialog to the window table first, because each control needs its parent's handle, then
// creates the controls in template order.
HWND createDialogFromTemplate(const DialogTemplate& tmpl, HWND ownerOrParent, DLGPROC proc,
                              bool child, int x, int y) {
  auto d = std::make_unique<Window>();
  d->kind = WindowKind::kDialog;
  d->text = tmpl.caption ? tmpl.caption : "";
  d->dialogProc = proc;
  d->isPage = child;
  d->visible = !child;  // a page is shown by its sheet
  d->style = child ? WS_CHILD : WS_POPUP;
  HWND handle;
  {
    ModelLock lock;
    if (child) {
      // A page needs a live parent. The check and the later push into the parent's children share
      // one lock, so the parent cannot vanish in between.
      if (!findWindow(ownerOrParent)) return nullptr;
      d->parent = ownerOrParent;
      d->rect = RECT{x, y, x + tmpl.width, y + tmpl.height};
    } else {
      // An unknown owner is dropped, not refused: a dialog opened by a foreign window simply has
      // no owner.
      d->owner = findWindow(ownerOrParent) ? ownerOrParent : nullptr;
      d->rect = RECT{tmpl.x, tmpl.y, tmpl.x + tmpl.width, tmpl.y + tmpl.height};
    }
    handle = WindowTable::instance().add(std::move(d));
    if (!handle) return nullptr;
    if (child) findWindow(ownerOrParent)->children.push_back(handle);
  }
  for (int i = 0; i < tmpl.controlCount; ++i) {
    const ControlTemplate& c = tmpl.controls[i];
    WindowKind kind = WindowKind::kStatic;
    DWORD style = styleOfControl(c, &kind);
    RECT r{c.x, c.y, c.x + c.width, c.y + c.height};
    HWND control = createControl(handle, kind, c.id, style, c.text, r, !(style & WS_DISABLED),
                                 (style & WS_VISIBLE) != 0);
    // One control that cannot be created fails the whole dialog; what was built so far is
    // destroyed so that no partial window stays behind.
    if (!control) {
      destroyTree(handle);
      return nullptr;
    }
    // Stored for DM_GETDEFID and DM_SETDEFID. If a template has several default buttons, the last
    // one sets the id.
    if (c.controlClass == winuiClassDefButton) {
      ModelLock lock;
      findWindow(handle)->defaultId = c.id;
    }
  }
  if (!child && (tmpl.style & winuiDialogCenter)) centreOnScreen(handle);
  modelChanged();
  return handle;
}

// Unlike createDialogFromTemplate it does not call modelChanged, so that is left to the caller.
// Returns null when the table gives no handle.
HWND createEmptyDialog(const std::string& caption, int width, int height, DLGPROC proc,
                       SceneWindowKind kind) {
  auto d = std::make_unique<Window>();
  d->kind = WindowKind::kDialog;
  d->text = caption;
  d->dialogProc = proc;
  d->dialogKind = kind;
  d->style = WS_POPUP;
  d->rect = RECT{0, 0, width, height};
  HWND handle;
  {
    ModelLock lock;
    handle = WindowTable::instance().add(std::move(d));
  }
  if (handle) centreOnScreen(handle);
  return handle;
}

// Looks at direct children in list order. Pages are dialogs themselves and are skipped, so their
// controls are not found from here.
HWND firstTabStop(HWND dialog) {
  ModelLock lock;
  Window* d = findWindow(dialog);
  if (!d) return nullptr;
  for (HWND child : d->children) {
    Window* c = findWindow(child);
    if (c && c->kind != WindowKind::kDialog && c->enabled && c->visible && (c->style & WS_TABSTOP))
      return child;
  }
  return nullptr;
}

INT_PTR initDialog(HWND dialog, HWND focusCandidate, LPARAM initParam) {
  INT_PTR answer = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focusCandidate), initParam);
  if (answer) {
    // Looked up again after the message, because the procedure may have disabled, hidden or added
    // controls, so focusCandidate can be out of date. A zero answer leaves the focus where the
    // procedure put it.
    HWND first = firstTabStop(dialog);
    if (first) SetFocus(first);
  }
  return answer;
}

// Copies the procedure pointer under the lock and calls it after the lock is released, so this
// function never holds the model while the dialog's own code runs.
LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return 0;
    proc = w->dialogProc;
  }
  if (proc) {
    INT_PTR handled = proc(window, message, wParam, lParam);
    // The answer to WM_INITDIALOG is the focus decision that initDialog tests, so it goes back
    // unchanged, even when zero, and never reaches DefDlgProcA.
    if (message == WM_INITDIALOG) return handled;
    // For other messages a nonzero return only says "handled"; the real result is what the
    // procedure stored in DWLP_MSGRESULT.
    if (handled) return GetWindowLongPtrA(window, DWLP_MSGRESULT);
  }
  return DefDlgProcA(window, message, wParam, lParam);
}

}  // namespace winui

using namespace winui;

extern "C" {

// Reached when the dialog has no procedure or its procedure returned zero. Cases that send
// messages or call modelChanged close their lock scope first.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      {
        ModelLock lock;
        Window* w = findWindow(dialog);
        if (!w) return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
      }
      modelChanged();
      return TRUE;
    }
    case WM_GETTEXT: {
      std::string text;
      {
        ModelLock lock;
        // The text is copied under the lock and written to the caller's buffer afterwards; an
        // unknown window yields an empty text.
        if (Window* w = findWindow(dialog)) text = w->text;
      }
      return copyWindowText(text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH: {
      ModelLock lock;
      Window* w = findWindow(dialog);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
      ModelLock lock;
      if (Window* w = findWindow(dialog)) w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      ModelLock lock;
      Window* w = findWindow(dialog);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case DM_GETDEFID: {
      ModelLock lock;
      Window* w = findWindow(dialog);
      // The high word carries the DC_HASDEFID mark and the low word the id cut to 16 bits, so a
      // dialog whose id is 0 still differs from the plain 0 of an unknown window.
      return w ? static_cast<LRESULT>((DC_HASDEFID << 16) | (w->defaultId & 0xFFFF)) : 0;
    }
    case DM_SETDEFID: {
      int newId = static_cast<int>(wParam);
      // Both ids are exchanged under the lock, but the buttons are restyled after it is released,
      // since that sends messages.
      int oldId;
      {
        ModelLock lock;
        Window* w = findWindow(dialog);
        if (!w) return FALSE;
        oldId = w->defaultId;
        w->defaultId = newId;
      }
      // The old default button becomes a plain push button, the new one the default.
      if (HWND old = GetDlgItem(dialog, oldId); old && oldId != newId) {
        // Only a button of exactly this type is demoted, and below only a plain push button is
        // promoted, so an owner-drawn button or a check box keeps its type.
        if ((GetWindowLongPtrA(old, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      }
      if (HWND now = GetDlgItem(dialog, newId)) {
        if ((GetWindowLongPtrA(now, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
          SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      modelChanged();
      return TRUE;
    }
    case WM_CLOSE:
      // Closing is turned into a click on Cancel and destroys nothing itself: a procedure that
      // ignores IDCANCEL keeps its dialog open. Without a Cancel button the lParam is null.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_SYSCOMMAND:
      // Windows keeps the low four bits of the command for its own use, so 0xF063 must still match
      // SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(dialog, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

// Each failure before the modal loop returns -1, so a procedure that passes -1 to EndDialog cannot
// be told apart from one.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM initParam) {
  // Templates are found by integer id only; a string name is refused before it could be cut down
  // to a number.
  if (!IS_INTRESOURCE(templateName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(templateName));
  const DialogTemplate* tmpl = winuiFindDialogTemplate(instance, id);
  if (!tmpl) return -1;
  // The scope object lives until the function returns, so it outlasts the dialog, which is
  // destroyed below.
  DisplayScope displayScope(owner);
  Display* display = displayScope.display();
  if (!display) return -1;
  HWND dialog = createDialogFromTemplate(*tmpl, owner, proc, false, 0, 0);
  if (!dialog) return -1;
  // The procedure may already call EndDialog here. That only sets a flag, so the handle is still
  // valid for runModal.
  initDialog(dialog, firstTabStop(dialog), initParam);
  ModalInfo info;
  info.kind = kSceneDialog;
  info.window = dialog;
  info.caption = tmpl->caption ? tmpl->caption : "";
  INT_PTR result = runModal(dialog, display, info);
  destroyTree(dialog);
  modelChanged();
  return result;
}

// Only marks the dialog as ended and stores the result. The window lives on until DialogBoxParamA
// destroys it after runModal returns, so the calling procedure can go on using its handle.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  {
    ModelLock lock;
    Window* w = findWindow(dialog);
    if (!w || w->kind != WindowKind::kDialog) return FALSE;
    w->ended = true;
    w->endResult = result;
  }
  modelChanged();
  return TRUE;
}

}  // extern "C"

