// GetDesktopWindow: one fixed handle with the desktop's own tag, so it is never a
// module, never a dialog window, never null and never (HWND)1.
#include "handles.h"
#include "winui/windows.h"

extern "C" HWND GetDesktopWindow(void) {
  return static_cast<HWND>(winui::makeHandle(winui::kHandleTagDesktop, 1, 0));
}
