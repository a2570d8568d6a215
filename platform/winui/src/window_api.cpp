// The window functions of the Win32 subset: messages, texts, states, focus, geometry.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "handles.h"
#include "input.h"
#include "os/utf8.h"
#include "window_model.h"
#include "window_procs.h"

using namespace winui;

namespace {

// Copies text into buffer of size bytes, cut at a UTF-8 character boundary; returns the
// bytes copied without the NUL.
int copyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // One byte is kept back for the NUL. With size 4 and the text "abé" (4 bytes) at most 3 bytes
  // may go in, which would split the é, so 2 bytes are copied and "ab" is returned.
  size_t n = osUtf8CutLength(text.data(), text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

namespace winui {

// Parent and id are copied out under the lock and the message is sent after it is released:
// SendMessageA takes the same non-recursive mutex, and the parent's procedure may call back into
// this layer.
void notifyParent(HWND control, WORD code) {
  HWND parent;
  int id;
  {
    ModelLock lock;
    Window* w = findWindow(control);
    if (!w) return;
    parent = w->parent;
    id = w->id;
  }
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// Class names match without regard to case. A BUTTON type not listed here counts as a push button,
// while an unknown class returns false and leaves *kind unset, so callers must test the result
// first.
bool kindOfClass(const char* className, DWORD style, WindowKind* kind) {
  if (!className) return false;
  if (strcasecmp(className, "BUTTON") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: *kind = WindowKind::kCheckBox; return true;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: *kind = WindowKind::kRadioButton; return true;
      case BS_GROUPBOX: *kind = WindowKind::kGroupBox; return true;
      default: *kind = WindowKind::kButton; return true;
    }
  }
  if (strcasecmp(className, "EDIT") == 0) { *kind = WindowKind::kEdit; return true; }
  if (strcasecmp(className, "STATIC") == 0) { *kind = WindowKind::kStatic; return true; }
  if (strcasecmp(className, "COMBOBOX") == 0) { *kind = WindowKind::kComboBox; return true; }
  return false;
}

// The Window is filled in before the lock is taken, since nobody else can see it yet. Returns null
// when the parent does not exist or the table is full; the new Window is then freed on return. It
// does not wake the display, which is left to the caller.
HWND createControl(HWND parent, WindowKind kind, int id, DWORD style, const char* text, RECT rect,
                   bool enabled, bool visible) {
  auto w = std::make_unique<Window>();
  w->kind = kind;
  w->parent = parent;
  w->id = id;
  w->style = style;
  w->text = text ? text : "";
  w->rect = rect;
  w->enabled = enabled;
  w->visible = visible;
  if (kind == WindowKind::kEdit) w->caret = w->text.size();
  // Room for any password a person types, so that the text never moves and leaves a
  // copy behind in freed memory.
  if (holdsSecret(w.get())) w->text.reserve(4096);
  // Held from the parent check to the push_back, so that the parent cannot be destroyed in between
  // and leave a control that no children list names.
  ModelLock lock;
  Window* p = findWindow(parent);
  if (!p) return nullptr;
  HWND handle = WindowTable::instance().add(std::move(w));
  if (!handle) return nullptr;
  p = findWindow(parent);
  p->children.push_back(handle);
  return handle;
}

// Works from the leaves up: the children go first, then the window gets WM_DESTROY while its
// handle still resolves, and only then is it unlinked and removed. Must be called without the
// lock, which it takes in short stretches around the message.
void destroyTree(HWND window) {
  std::vector<HWND> children;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return;
    // A copy, because each recursive call erases its own handle from this window's children list
    // and would upset a loop running over the original.
    children = w->children;
  }
  for (HWND child : children) destroyTree(child);
  SendMessageA(window, WM_DESTROY, 0, 0);
  ModelLock lock;
  // Looked up again: the lock was free during WM_DESTROY, and the procedure may have destroyed the
  // window itself.
  Window* w = findWindow(window);
  if (!w) return;
  if (Window* p = findWindow(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), window), c.end());
    if (p->focus == window) p->focus = nullptr;
  }
  // A page and its sheet can both remember the same focused control, so the whole chain is cleared
  // and not just the direct parent.
  for (Window* d = owningDialog(findWindow(w->parent)); d; d = owningDialog(findWindow(d->parent)))
    if (d->focus == window) d->focus = nullptr;
  // Must come before remove, which frees the Window and with it the text buffer.
  if (holdsSecret(w)) wipeText(w);
  WindowTable::instance().remove(window);
}

}  // namespace winui

extern "C" {

// Calls the procedure directly and returns its result. Only the kind is read under the lock, which
// is released before the call so that procedures can use the functions of this layer. A handle
// that is not found gives 0, which callers cannot tell from a real result of 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowKind kind;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return 0;
    kind = w->kind;
  }
  switch (kind) {
    case WindowKind::kDialog: return dialogWindowProc(window, message, wParam, lParam);
    case WindowKind::kSheet: return sheetProc(window, message, wParam, lParam);
    default: return controlProc(window, message, wParam, lParam);
  }
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// Makes child controls only: a class kindOfClass does not know, a missing parent or a style
// without WS_CHILD fails with ERROR_INVALID_PARAMETER.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU idOrMenu, HINSTANCE, LPVOID) {
  WindowKind kind;
  if (!kindOfClass(className, style, &kind) || !IsWindow(parent) || !(style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Negative sizes become empty rectangles: x 10 with width -5 gives left and right both 10.
  RECT r{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // For a child window the menu argument carries the control id. Only its low 16 bits are kept, so
  // -1 is stored as 65535.
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(idOrMenu) & 0xFFFF);
  HWND made = createControl(parent, kind, id, style, text, r, !(style & WS_DISABLED),
                            (style & WS_VISIBLE) != 0);
  if (made) modelChanged();
  return made;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  destroyTree(window);
  modelChanged();
  return TRUE;
}

BOOL IsWindow(HWND window) {
  ModelLock lock;
  return findWindow(window) != nullptr;
}

// The walk starts at the window's parent, so a window is not its own child, but a control on a
// page counts as a child of the sheet too.
BOOL IsChild(HWND parent, HWND window) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || !findWindow(parent)) return FALSE;
  for (Window* p = findWindow(w->parent); p; p = findWindow(p->parent))
    if (p->handle == parent) return TRUE;
  return FALSE;
}

HWND GetParent(HWND window) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// Searches direct children only, in tab order, so the first of several equal ids wins. Children of
// kind kDialog are passed over, which keeps the id of a sheet's page from hiding a control of the
// frame.
HWND GetDlgItem(HWND dialog, int id) {
  ModelLock lock;
  Window* d = findWindow(dialog);
  if (!d) return nullptr;
  for (HWND child : d->children) {
    Window* c = findWindow(child);
    if (c && c->id == id && c->kind != WindowKind::kDialog) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  ModelLock lock;
  Window* w = findWindow(window);
  return w ? w->id : 0;
}

// TRUE means that the window existed, whatever WM_SETTEXT returned. A null text is sent as an
// empty one.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (!IsWindow(window)) return FALSE;
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

// The buffer is emptied first, so it holds a valid string even when the window is gone and no
// procedure fills it. A negative size is sent as 0, since it would turn into a huge value in the
// unsigned WPARAM.
int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size > 0 ? size : 0),
                                       reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

// A control that can no longer have the focus hands it to the next one of its dialog or
// sheet; where none can take it, no dialog up the chain keeps it.
static void loseFocus(HWND window) {
  moveFocusOnFrom(window);
  ModelLock lock;
  Window* w = findWindow(window);
  for (Window* d = w ? owningDialog(findWindow(w->parent)) : nullptr; d; d = owningDialog(findWindow(d->parent)))
    if (d->focus == window) d->focus = nullptr;
}

// Returns the earlier state, not success: enabling a disabled control gives TRUE, enabling it
// again gives FALSE, as does an unknown handle.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return FALSE;
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
  }
  // A disabled control cannot keep the focus: it goes on to the next control.
  if (!enable) loseFocus(window);
  modelChanged();
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  ModelLock lock;
  Window* w = findWindow(window);
  return w && w->enabled ? TRUE : FALSE;
}

// Any command but SW_HIDE shows the window. The result is the window's own earlier flag, without
// regard to hidden ancestors, unlike IsWindowVisible.
BOOL ShowWindow(HWND window, int command) {
  bool wasVisible;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return FALSE;
    wasVisible = w->visible;
    w->visible = command != SW_HIDE;
  }
  if (command == SW_HIDE) loseFocus(window);
  modelChanged();
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w) return FALSE;
  for (Window* p = w; p; p = findWindow(p->parent))
    if (!p->visible) return FALSE;
  return TRUE;
}

// Goes by the id range, not by groups: with 10 to 12 and checkId 11, the controls get unchecked,
// checked, unchecked. Ids without a control are skipped, and a checkId outside the range clears
// them all.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog)) return FALSE;
  for (int id = firstId; id <= lastId; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (item) SendMessageA(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

// Returns the earlier focus also when the request is refused, so the result does not tell whether
// the focus moved. The new state is stored under the lock first; the notifications follow without
// it, the loser's before the winner's, and handlers already see the new focus.
HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  HWND dialogHandle = nullptr;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return previous;
    if (w->kind == WindowKind::kDialog) return previous;
    if (w->kind == WindowKind::kSheet) {
      // The frame of a sheet focused is its tab row.
      w->focus = window;
    }
    if (!w->enabled) return previous;
    // Every dialog up the chain (a page and its sheet) remembers the focus.
    for (Window* d = owningDialog(findWindow(w->parent)); d; d = owningDialog(findWindow(d->parent))) {
      d->focus = window;
      if (!dialogHandle) dialogHandle = d->handle;
    }
    if (w->kind == WindowKind::kEdit) w->caret = w->text.size();
  }
  if (previous && previous != window) {
    // kStatic stands for "nothing to notify" and stays in place if the earlier control has been
    // destroyed by now.
    WindowKind kind = WindowKind::kStatic;
    {
      ModelLock lock;
      if (Window* p = findWindow(previous)) kind = p->kind;
    }
    if (kind == WindowKind::kComboBox) {
      // An open list closes when the focus leaves its box.
      ModelLock lock;
      if (Window* p = findWindow(previous)) {
        p->dropped = false;
        p->typeAhead.clear();
      }
    }
    if (kind == WindowKind::kEdit) notifyParent(previous, EN_KILLFOCUS);
    if (kind == WindowKind::kComboBox) notifyParent(previous, CBN_KILLFOCUS);
  }
  // Focusing the control that already has the focus sends no notification, though an edit box
  // still gets its caret moved to the end.
  if (previous != window) {
    WindowKind kind = WindowKind::kStatic;
    {
      ModelLock lock;
      // Looked up afresh, as the kill-focus handler above may have destroyed the window.
      if (Window* p = findWindow(window)) kind = p->kind;
    }
    if (kind == WindowKind::kEdit) notifyParent(window, EN_SETFOCUS);
    if (kind == WindowKind::kComboBox) notifyParent(window, CBN_SETFOCUS);
  }
  modelChanged();
  return previous;
}

// Answers for the topmost modal window only; a focus remembered by a dialog below it is not
// reported. A remembered handle whose window is gone gives null.
HWND GetFocus(void) {
  HWND top = topModal();
  ModelLock lock;
  Window* t = findWindow(top);
  if (!t) return nullptr;
  Window* f = findWindow(t->focus);
  return f ? f->handle : nullptr;
}

HWND GetActiveWindow(void) { return topModal(); }

BOOL GetWindowRect(HWND window, RECT* rect) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || !rect) return FALSE;
  *rect = screenRect(w);
  return TRUE;
}

// The client area is the whole rectangle moved to the origin; no border or title is taken off.
BOOL GetClientRect(HWND window, RECT* rect) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

// With a dialog at (10, 5) and a control at (3, 2) in it, the control starts at screen cell (13,
// 7), so the point (15, 8) becomes (2, 1).
BOOL ScreenToClient(HWND window, POINT* point) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || !point) return FALSE;
  RECT r = screenRect(w);
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w || !point) return FALSE;
  RECT r = screenRect(w);
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

// Children need no update: their rectangles are relative to this one, and screenRect adds the
// offsets when asked.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return FALSE;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  }
  modelChanged();
  return TRUE;
}

// Returns the earlier value; 0 can also mean an unknown window or index. A new GWL_STYLE does not
// alter kind, enabled or visible, which are separate fields set at creation, but holdsSecret reads
// the style anew each time. The display is not woken.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_USERDATA: old = w->userData; w->userData = value; break;
    case DWLP_MSGRESULT: old = w->msgResult; w->msgResult = value; break;
    case DWLP_USER: old = w->dlgUser; w->dlgUser = value; break;
    case GWLP_ID: old = w->id; w->id = static_cast<int>(value); break;
    case GWL_STYLE: old = static_cast<LONG_PTR>(w->style); w->style = static_cast<DWORD>(value); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); break;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_USERDATA: return w->userData;
    case DWLP_MSGRESULT: return w->msgResult;
    case DWLP_USER: return w->dlgUser;
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    default: return 0;
  }
}

// There is no partial repaint: the rectangle is ignored and the whole model counts as changed.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!IsWindow(window)) return FALSE;
  modelChanged();
  return TRUE;
}

BOOL UpdateWindow(HWND window) { return InvalidateRect(window, nullptr, FALSE); }

}  // extern "C"

namespace winui {
int copyWindowText(const std::string& text, char* buffer, int size) { return copyOut(text, buffer, size); }
}  // namespace winui
