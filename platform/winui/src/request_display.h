// The display of one modal request, chosen when its outermost modal function starts
// (display_choice.h says how) and kept by every modal function nested in it, so that a
// message box or the logon dialog appears where its sheet is.
//
// A desktop display (process_display.h) is started for the request and ended with it.
// When it cannot be started, or goes away while the request runs, desktopDisplayFailure()
// says why until the next request starts.
//
// Modal functions run on one thread at a time (the one that shows them);
// requestDesktopDisplay() may be called from any thread.
#pragma once
#include "winui/display.h"
#include "winui/export.h"

namespace winui {

// Chooses (outermost) or reuses (nested) the display for the lifetime of the object.
class DisplayScope {
 public:
  explicit DisplayScope(HWND owner);
  ~DisplayScope();
  DisplayScope(const DisplayScope&) = delete;
  DisplayScope& operator=(const DisplayScope&) = delete;
  // The display to use, or null when none can be had.
  Display* display() const { return display_; }

 private:
  Display* display_ = nullptr;
};

// Forgets the last request's desktop outcome when no request is running, so that a
// request that ends before it chooses a display (a missing template) reports no
// failure of an earlier one.
void forgetDesktopDisplayOutcome();

// The desktop display of the request now running, or null.
Display* requestDesktopDisplay();

}  // namespace winui
