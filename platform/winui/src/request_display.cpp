#include "request_display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "display_choice.h"
#include "display_registry.h"
#include "host_window.h"
#include "process_display.h"
#include "winui/winuser.h"

namespace winui {

namespace {

// The request now running: how deep its modal functions are nested, and its desktop
// display when it has one. Touched by the thread that runs the request's modal loops.
int depth = 0;
std::unique_ptr<ProcessDisplay> desktop;
std::atomic<Display*> desktopForOthers{nullptr};

// Read after the request by the caller that reports the error.
std::mutex failureMutex;
char failure[1024];
bool failureWhileOpen = false;

void setFailure(const std::string& text, bool whileOpen) {
  std::lock_guard<std::mutex> lock(failureMutex);
  size_t n = std::min(text.size(), sizeof failure - 1);
  std::memcpy(failure, text.data(), n);
  failure[n] = '\0';
  failureWhileOpen = whileOpen;
}

DisplayOwner ownerKind(HWND owner) {
  if (!owner) return DisplayOwner::kNone;
  if (owner == GetDesktopWindow() || IsWindow(owner)) return DisplayOwner::kOwn;
  return DisplayOwner::kForeign;
}

}  // namespace

DisplayScope::DisplayScope(HWND owner) {
  if (depth++ > 0) {
    display_ = currentDisplay();
    return;
  }
  setFailure("", false);
  if (Display* d = displaySetByTest()) {
    display_ = d;
    return;
  }
  DisplayFacts facts;
  facts.owner = ownerKind(owner);
  facts.override = std::getenv("HYV_SETUP_DISPLAY");
  facts.x11 = std::getenv("DISPLAY");
  facts.wayland = std::getenv("WAYLAND_DISPLAY");
  if (chooseDisplay(facts) == DisplayChoice::kTerminal) {
    display_ = currentDisplay();
    return;
  }
  const uint64_t host = facts.owner == DisplayOwner::kForeign ? hostXWindowOf(owner) : 0;
  std::string reason;
  desktop = ProcessDisplay::start(displayProgramPath(), host, &reason);
  if (!desktop) {
    setFailure(reason, false);
    return;
  }
  desktopForOthers.store(desktop.get());
  display_ = desktop.get();
}

DisplayScope::~DisplayScope() {
  if (--depth > 0 || !desktop) return;
  if (!desktop->lostReason().empty()) setFailure(desktop->lostReason(), true);
  desktopForOthers.store(nullptr);
  desktop.reset();
}

Display* requestDesktopDisplay() { return desktopForOthers.load(); }

const char* desktopDisplayFailure(bool* whileOpen) {
  std::lock_guard<std::mutex> lock(failureMutex);
  if (whileOpen) *whileOpen = failureWhileOpen;
  return failure;
}

}  // namespace winui
