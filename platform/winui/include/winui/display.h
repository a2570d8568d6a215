// The display interface: what the dialog manager draws on and takes input from.
//
// The dialog manager owns the window model and the modal loops. A display only draws a
// Scene (a snapshot of the visible windows, made by the dialog manager) and hands back
// input events. Two displays exist: the terminal display (platform/tui, loaded on
// demand) and the scripted display of the tests (winui/scripted_display.h). Both feed
// the same input path, so a test presses buttons exactly as a person does.
//
// Threads: the modal loop's thread calls every function except wake(), which any thread
// may call (a control changed from another thread) and which must not block.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "winui/winuser.h"

namespace winui {

// Keys of InputEvent::key below 0x110000 are Unicode code points (typed characters);
// these are the others.
enum Key : int {
  kKeyNone = 0,
  kKeyTab = 0x110001,
  kKeyEnter,
  kKeyEscape,
  kKeyUp,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyBackspace,
  kKeyDelete,
  kKeyPageUp,
  kKeyPageDown,
  kKeyF1,
  kKeyF4,
  kKeyF6,  // with kModShift: Shift-F6
};
enum Modifier : unsigned {
  kModShift = 1,
  kModAlt = 2,
  kModCtrl = 4,
};

struct InputEvent {
  enum Type {
    kKey,         // key (+ modifiers): typed character or Key
    kMouse,       // a click at cell x, y of the screen
    kResize,      // the screen changed its size (width, height)
    kClick,       // scripted: click control controlId of the active dialog or page
    kTypeText,    // scripted: focus edit box controlId and type text character by character
    kReplaceText, // scripted: the same after clearing the box with End and Backspace
    kPickEntry,   // scripted: choose the entry text of combo box controlId
    kSelectPage,  // scripted: go to page `page` of the active property sheet
    kInvoke,      // scripted: run `invoke` on the loop's thread (inspection)
    kRedraw,      // nothing to do but draw again (a wake)
    kPaste,       // text pasted into the focused control at once (the terminal's paste)
  };
  Type type = kKey;
  int key = kKeyNone;
  unsigned modifiers = 0;
  int x = 0, y = 0;
  long caret = -1;  // kMouse on an edit box: the byte offset under the click, or -1
  int width = 0, height = 0;
  int controlId = 0;
  std::string text;
  int page = 0;
  std::function<void()> invoke;
};

// What a display draws. Rectangles are screen cells, right and bottom exclusive.
enum SceneControlKind {
  kSceneStatic,
  kSceneGroupBox,
  kSceneEdit,
  kSceneButton,
  kSceneCheckBox,
  kSceneRadioButton,
  kSceneComboBox,
};
struct SceneControl {
  HWND handle = nullptr;
  int id = 0;
  SceneControlKind kind = kSceneStatic;
  RECT rect{};
  std::string text;  // with '&' accelerator marks as written (edit boxes: the value)
  bool enabled = true;
  bool focused = false;
  bool isDefault = false;  // the default push button
  bool password = false;
  bool checked = false;
  bool multiline = false;
  bool centered = false, rightAligned = false;
  size_t caret = 0;        // edit boxes: caret position in bytes
  std::vector<std::string> items;  // combo boxes
  int selected = -1;
  bool dropped = false;    // combo box list open
  bool onPage = false;     // a control of a sheet's page: drawn only inside the window's pageArea
};
enum SceneWindowKind { kSceneDialog, kSceneSheet, kSceneMessageBox, kSceneHelp };
struct SceneWindow {
  HWND handle = nullptr;
  SceneWindowKind kind = kSceneDialog;
  RECT rect{};
  std::string caption;
  std::vector<std::string> tabs;  // property sheets: the page titles
  int activeTab = -1;
  bool tabsFocused = false;  // property sheets: the tab row has the focus (Left / Right switch pages)
  // Property sheets on a terminal lower than the page: the rows of the page shown (screen
  // cells), and whether rows of it lie above or below them.
  RECT pageArea{};
  bool moreAbove = false, moreBelow = false;
  UINT messageBoxStyle = 0;
  std::vector<SceneControl> controls;  // visible controls, in tab order
  // The status line: the transient result a program set (statusIsResult), else the key
  // hints of the focused control.
  std::string status;
  bool statusIsResult = false;
};
struct Scene {
  int width = 80, height = 24;
  std::vector<SceneWindow> windows;  // bottom to top; the last one has the input
};

// What a modal loop is about to show (for displays that record or announce it).
struct ModalInfo {
  SceneWindowKind kind = kSceneDialog;
  HWND window = nullptr;
  std::string caption;
  std::string text;      // message boxes: the text; help: the topic's text
  UINT style = 0;        // message boxes: the MB_ style
  std::string helpFile;  // help: the file asked for
  ULONG_PTR helpContext = 0;
  bool helpFound = false;
};

class Display {
 public:
  virtual ~Display() = default;
  // The screen's size in cells.
  virtual void size(int* width, int* height) = 0;
  // Draws the scene.
  virtual void render(const Scene& scene) = 0;
  // Blocks until the next input event. False when no input can come any more (the
  // terminal went away, the script ended): the loop then cancels its window.
  virtual bool nextEvent(const ModalInfo& active, InputEvent* event) = 0;
  // A modal loop starts or ends.
  virtual void modalStarted(const ModalInfo&) {}
  virtual void modalEnded(const ModalInfo&, INT_PTR /*result*/) {}
  // A program put a transient result on the status line of window (a top-level dialog
  // or sheet). Called on the thread that set it; text is never empty.
  virtual void statusShown(HWND /*window*/, const std::string& /*text*/) {}
  // Sounds the bell (a key or a paste was refused).
  virtual void beep() {}
  // Wakes a blocked nextEvent (which then returns a kRedraw event). Any thread.
  virtual void wake() = 0;
  // While the program is busy inside a command (a connection test), without waiting:
  // true when the user pressed Esc since the last look. Other input typed meanwhile is
  // dropped (the window cannot take it until the command has ended). On the loop's thread.
  virtual bool cancelRequested() { return false; }
};

#ifdef HYV_TEST_HOOKS
// Puts a display (the scripted display of the tests) in place of every other, null
// takes it away. The test variant of the library only.
WINUI_API void setDisplay(Display* display);
#endif
// The display that modal loops use: the desktop display of a request that has one, else
// the terminal display, created on first use when the process has a terminal (in the
// test variant a display set with setDisplay wins). Null when none can be had (no
// terminal): modal functions then fail without waiting for input.
WINUI_API Display* currentDisplay();
// Why currentDisplay() returned null, for error messages.
WINUI_API const char* displayUnavailableReason();

// How the last modal request fared with the desktop window: whether it was chosen for
// the request, and, when it could not be shown or went away while it was open
// (lostWhileOpen), why. Kept until the next request starts.
struct DesktopDisplayOutcome {
  bool chosen = false;
  bool lostWhileOpen = false;
  std::string failure;  // empty: it did not fail
};
WINUI_API DesktopDisplayOutcome lastDesktopDisplayOutcome();

#ifdef HYV_TEST_HOOKS
// For measurements (the test variant of the library only): called on the modal loop's
// thread each time the desktop window reports a scene drawn on the screen (serial: the
// scenes of the request, from 1), and with the display process's id when it has started.
// Null: nobody is told.
struct DesktopObserver {
  void (*started)(int pid, void* context) = nullptr;
  void (*frameShown)(unsigned serial, void* context) = nullptr;
  void* context = nullptr;
};
WINUI_API void setDesktopObserver(const DesktopObserver& observer);
#endif  // HYV_TEST_HOOKS

// The screen size of the display in use, without creating one (80 x 24 without one).
WINUI_API void screenSize(int* width, int* height);

// Builds the scene of the current modal stack (for displays that redraw on their own).
WINUI_API Scene buildScene();

}  // namespace winui
