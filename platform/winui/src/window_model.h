// The window model: every window and control of the dialog manager, in one table.
//
// A Window is plain data. The table maps tagged handles to windows; a handle the table
// did not make, or one whose window was destroyed, is not found. One mutex guards the
// table and every window's fields; it is held only for short reads and writes and never
// while a window procedure or the display runs, so procedures may call back into the
// layer and other threads may change texts while the owner thread waits.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winui/display.h"
#include "winui/winuser.h"

namespace winui {

enum class WindowKind {
  kDialog,     // a dialog (also a property-sheet page, a message box, the help viewer)
  kSheet,      // a property-sheet frame
  kStatic,
  kGroupBox,
  kEdit,
  kButton,     // push button (BS_PUSHBUTTON / BS_DEFPUSHBUTTON)
  kCheckBox,
  kRadioButton,
  kComboBox,
};

struct SheetState;

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::kStatic;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;   // top-level windows: the owner
  std::vector<HWND> children;  // creation order = tab order
  int id = 0;
  DWORD style = 0;
  std::string text;
  RECT rect{};            // in the parent's client cells; top-level: screen cells
  bool enabled = true;
  bool visible = true;
  HFONT font = nullptr;
  LONG_PTR userData = 0;  // GWLP_USERDATA
  LONG_PTR msgResult = 0; // DWLP_MSGRESULT
  LONG_PTR dlgUser = 0;   // DWLP_USER
  // Edit boxes.
  int limit = 30000;
  size_t caret = 0;
  // Buttons.
  int check = BST_UNCHECKED;
  // Combo boxes.
  std::vector<std::string> items;
  int selected = -1;
  bool dropped = false;
  std::string typeAhead;  // the letters typed in a row to choose an entry
  // Dialogs.
  DLGPROC dialogProc = nullptr;
  SceneWindowKind dialogKind = kSceneDialog;
  UINT messageBoxStyle = 0;
  std::string messageText;  // message boxes: the text as given (laid out anew on resize)
  int defaultId = IDOK;
  HWND focus = nullptr;   // the control that has (or last had) the focus
  bool modal = false;
  bool ended = false;
  INT_PTR endResult = 0;
  bool isPage = false;
  std::string statusText;  // top-level dialogs and frames: the transient status result
  std::shared_ptr<SheetState> sheet;  // frames: the sheet's state
};

class WindowTable {
 public:
  static WindowTable& instance();
  std::mutex& mutex() { return mutex_; }

  // All below: caller holds mutex().
  HWND add(std::unique_ptr<Window> window);
  Window* find(HWND handle);
  void remove(HWND handle);

 private:
  std::mutex mutex_;
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<Window> window;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
};

// Locks the table for the scope.
struct ModelLock {
  std::lock_guard<std::mutex> guard{WindowTable::instance().mutex()};
};

// Convenience for callers that hold the lock.
inline Window* findWindow(HWND handle) { return WindowTable::instance().find(handle); }

// The dialog (or frame) that contains window: the nearest ancestor of kind kDialog or
// kSheet, the window itself when it is one. Caller holds the lock.
Window* owningDialog(Window* window);
// Screen rectangle of a window. Caller holds the lock.
RECT screenRect(Window* window);

// A password edit box: its text is wiped from memory when it is replaced or the box is
// destroyed, and displays only ever see it masked.
inline bool holdsSecret(const Window* w) { return w->kind == WindowKind::kEdit && (w->style & ES_PASSWORD); }
// Overwrites the whole buffer of the text (also the bytes past its end that an edit left
// behind) and empties it. Caller holds the lock.
void wipeText(Window* w);

// Marks the model changed and wakes the display (any thread, no lock needed).
void modelChanged();

// The modal stack of the process (the dialogs and sheets whose loops run, bottom to top).
std::vector<HWND> modalStack();
void pushModal(HWND window);
void popModal(HWND window);
HWND topModal();

}  // namespace winui
