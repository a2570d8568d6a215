#include "display_registry.h"

#include "request_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace winui {
namespace {

std::atomic<Display*> explicitDisplay{nullptr};
std::atomic<Display*> terminalDisplay{nullptr};
std::mutex creationMutex;
std::string unavailableReason = "no display has been set up";

// The terminal display lives in its own library so that programs that never show a
// dialog do not load the terminal library. It is looked up beside libwinui.so only.
Display* loadTerminalDisplay() {
  // No controlling terminal: the terminal display may still use the terminal of
  // standard input and output (it says why when it cannot).
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && !(isatty(0) && isatty(1))) {
    unavailableReason = "there is no terminal to show the dialog on";
    return nullptr;
  }
  if (fd >= 0) close(fd);
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&loadTerminalDisplay), &info) || !info.dli_fname) {
    unavailableReason = "the terminal display library cannot be located";
    return nullptr;
  }
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    unavailableReason = "the terminal display library cannot be located";
    return nullptr;
  }
  path = path.substr(0, slash + 1) + "libhyvtui.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    unavailableReason = std::string("the terminal display cannot be loaded: ") + dlerror();
    return nullptr;
  }
  using Factory = Display* (*)(const char** reason);
  auto factory = reinterpret_cast<Factory>(dlsym(library, "hyvtuiCreateDisplay"));
  if (!factory) {
    unavailableReason = "the terminal display library has no entry point";
    return nullptr;
  }
  const char* reason = nullptr;
  Display* display = factory(&reason);
  if (!display) unavailableReason = reason ? reason : "the terminal cannot be used";
  return display;  // the library stays loaded for the life of the process
}

}  // namespace

void setDisplay(Display* display) { explicitDisplay.store(display); }

Display* currentDisplay() {
  if (Display* d = explicitDisplay.load()) return d;
  if (Display* d = requestDesktopDisplay()) return d;
  if (Display* d = terminalDisplay.load()) return d;
  std::lock_guard<std::mutex> lock(creationMutex);
  if (Display* d = terminalDisplay.load()) return d;
  Display* d = loadTerminalDisplay();
  terminalDisplay.store(d);
  return d;
}

const char* displayUnavailableReason() { return unavailableReason.c_str(); }

Display* displaySetByTest() { return explicitDisplay.load(); }

Display* displayForWake() {
  if (Display* d = explicitDisplay.load()) return d;
  if (Display* d = requestDesktopDisplay()) return d;
  return terminalDisplay.load();
}

}  // namespace winui
