/*
 * Gives nested modal functions one shared display by counting the live DisplayScope objects. The
 * outermost scope clears the recorded outcome, then takes a display set by a test, the current
 * one, or a newly started desktop process. Its destructor notes whether that process was lost
 * before ending it. Other threads reach the desktop display through an atomic pointer and the
 * outcome under a mutex.
 */
#include "request_display.h"

#include <atomic>
#include <cstdlib>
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
std::mutex outcomeMutex;
DesktopDisplayOutcome outcome;
#ifdef HYV_TEST_HOOKS
DesktopObserver observer;  // under outcomeMutex
#endif

void setOutcome(bool chosen, const std::string& failure, bool whileOpen) {
  std::lock_guard<std::mutex> lock(outcomeMutex);
  outcome.chosen = chosen;
  outcome.failure = failure;
  outcome.lostWhileOpen = whileOpen;
}

// The desktop window counts as the library's own, as does a window it knows; another non-null
// value is taken for a foreign window.
DisplayOwner ownerKind(HWND owner) {
  if (!owner) return DisplayOwner::kNone;
  if (owner == GetDesktopWindow() || IsWindow(owner)) return DisplayOwner::kOwn;
  return DisplayOwner::kForeign;
}

}  // namespace

DisplayScope::DisplayScope(HWND owner) {
  // The old value decides: 0 means this is the outermost scope, while a nested one leaves the
  // outcome and the choice alone.
  if (depth++ > 0) {
    display_ = currentDisplay();
    return;
  }
  setOutcome(false, "", false);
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
  setOutcome(true, desktop ? "" : reason, false);
  // display_ stays null here; a failed desktop start does not fall back to the terminal.
  if (!desktop) return;
#ifdef HYV_TEST_HOOKS
  DesktopObserver o;
  {
    std::lock_guard<std::mutex> lock(outcomeMutex);
    o = observer;
  }
  if (o.started) o.started(static_cast<int>(desktop->pid()), o.context);
  if (o.frameShown) desktop->setFrameObserver([o](uint32_t serial) { o.frameShown(serial, o.context); });
#endif
  desktopForOthers.store(desktop.get());
  display_ = desktop.get();
}

DisplayScope::~DisplayScope() {
  if (--depth > 0 || !desktop) return;
  // The reason lives in the display object, so it must be copied out before the reset.
  if (!desktop->lostReason().empty()) setOutcome(true, desktop->lostReason(), true);
  // Cleared before the object is destroyed, so that a later requestDesktopDisplay() gets null and
  // not a dead pointer.
  desktopForOthers.store(nullptr);
  desktop.reset();
}

void forgetDesktopDisplayOutcome() {
  if (depth == 0) setOutcome(false, "", false);
}

#ifdef HYV_TEST_HOOKS
void setDesktopObserver(const DesktopObserver& o) {
  std::lock_guard<std::mutex> lock(outcomeMutex);
  observer = o;
}
#endif

Display* requestDesktopDisplay() { return desktopForOthers.load(); }

DesktopDisplayOutcome lastDesktopDisplayOutcome() {
  std::lock_guard<std::mutex> lock(outcomeMutex);
  return outcome;
}

}  // namespace winui
