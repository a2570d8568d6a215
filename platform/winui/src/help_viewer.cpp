// WinHelpA: shows one topic of a help file in a modal viewer (a dialog with the topic's
// text, scrolled with the arrow and page keys, and a Close button). A help file or topic
// that cannot be found is reported in the viewer itself.
#include <cstdlib>
#include <string>

#include "request_display.h"
#include "dialogs.h"
#include "display_registry.h"
#include "help_file.h"
#include "os/whole_file.h"
#include "text_layout.h"
#include "window_procs.h"

namespace winui {
namespace {

INT_PTR helpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

// Help files are small; one larger than this is no help file.
constexpr size_t kHelpMaxFileBytes = 16u << 20;

// The help file's text; false when it is missing, unreadable, too large or no regular
// file (a FIFO in its place is refused instead of blocking the viewer).
bool readHelpFile(const char* path, std::string* out) {
  OsFileBytes file;
  if (osReadWholeFile(osPosixFileSystem(), path, kHelpMaxFileBytes, osMallocAllocator(), &file) != osReadOk)
    return false;
  out->assign(file.bytes, file.size);
  std::free(file.bytes);
  return true;
}

}  // namespace
}  // namespace winui

using namespace winui;

extern "C" BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  if (command == HELP_QUIT) return TRUE;
  if (command != HELP_CONTEXT || !helpFile) return FALSE;
  DisplayScope displayScope(window);
  Display* display = displayScope.display();
  if (!display) return FALSE;
  std::string fileText;
  HelpTopic topic;
  ModalInfo info;
  info.kind = kSceneHelp;
  info.helpFile = helpFile;
  info.helpContext = data;
  if (!readHelpFile(helpFile, &fileText)) {
    topic.title = "Help";
    topic.text = std::string("The help file ") + helpFile + " cannot be opened.";
  } else {
    topic = findHelpTopic(fileText, data);
    if (!topic.found) {
      topic.title = "Help";
      topic.text = "The help file " + std::string(helpFile) + " has no topic " + std::to_string(data) + ".";
    }
  }
  info.helpFound = topic.found;
  info.caption = topic.title;
  info.text = topic.text;

  int sw, sh;
  screenSize(&sw, &sh);
  int width = std::min(sw, 78), height = std::min(sh, 22);
  std::vector<std::string> lines = wrapText(topic.text, width - 4);
  std::string shown;
  for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
  HWND dialog = createEmptyDialog(topic.title, width, height, helpProc, kSceneHelp);
  if (!dialog) return FALSE;
  {
    ModelLock lock;
    Window* w = findWindow(dialog);
    w->owner = findWindow(window) ? window : nullptr;
    w->defaultId = IDOK;
  }
  createControl(dialog, WindowKind::kStatic, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_MULTILINE, shown.c_str(),
                RECT{2, 1, width - 2, height - 3}, true, true);
  // As wide as the buttons of a message box, so that its label stands centred.
  const int closeWidth = buttonWidthFor("Close", 10), closeLeft = (width - closeWidth) / 2;
  HWND close = createControl(dialog, WindowKind::kButton, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             "Close", RECT{closeLeft, height - 2, closeLeft + closeWidth, height - 1}, true, true);
  SetFocus(close);
  runModal(dialog, display, info);
  destroyTree(dialog);
  modelChanged();
  return topic.found ? TRUE : FALSE;
}
