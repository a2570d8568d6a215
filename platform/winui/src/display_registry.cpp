#include "display_registry.h"

#include "request_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <limits.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace winui {
namespace {

#ifdef HYV_TEST_HOOKS
// The display a test put in place (the scripted display): it wins over every other.
std::atomic<Display*> explicitDisplay{nullptr};
Display* displayOfTest() { return explicitDisplay.load(); }
#else
constexpr Display* displayOfTest() { return nullptr; }
#endif
std::atomic<Display*> terminalDisplay{nullptr};
std::mutex creationMutex;
// Why no display could be had: a fixed buffer (set under creationMutex), so that loading
// the library allocates nothing that could fail.
char unavailableReason[512] = "no display has been set up";

void setReason(const char* first, const char* second = "") {
  std::snprintf(unavailableReason, sizeof(unavailableReason), "%s%s", first, second);
}

// The terminal display lives in its own library so that programs that never show a
// dialog do not load the terminal library. It is looked up beside libwinui.so only.
Display* loadTerminalDisplay() {
  // No controlling terminal: the terminal display may still use the terminal of
  // standard input and output (it says why when it cannot).
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && !(isatty(0) && isatty(1))) {
    setReason("there is no terminal to show the dialog on");
    return nullptr;
  }
  if (fd >= 0) close(fd);
  Dl_info info;
  const char* slash = dladdr(reinterpret_cast<const void*>(&loadTerminalDisplay), &info) && info.dli_fname
                          ? std::strrchr(info.dli_fname, '/')
                          : nullptr;
  char path[PATH_MAX];
  int length = slash ? std::snprintf(path, sizeof(path), "%.*s/libhyvtui.so",
                                     static_cast<int>(slash - info.dli_fname), info.dli_fname)
                     : -1;
  if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
    setReason("the terminal display library cannot be located");
    return nullptr;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    setReason("the terminal display cannot be loaded: ", why ? why : "");
    return nullptr;
  }
  using Factory = Display* (*)(const char** reason);
  auto factory = reinterpret_cast<Factory>(dlsym(library, "hyvtuiCreateDisplay"));
  if (!factory) {
    setReason("the terminal display library has no entry point");
    return nullptr;
  }
  const char* reason = nullptr;
  Display* display = factory(&reason);
  if (!display) setReason(reason ? reason : "the terminal cannot be used");
  return display;  // the library stays loaded for the life of the process
}

}  // namespace

#ifdef HYV_TEST_HOOKS
void setDisplay(Display* display) { explicitDisplay.store(display); }
#endif

Display* currentDisplay() {
  if (Display* d = displayOfTest()) return d;
  if (Display* d = requestDesktopDisplay()) return d;
  if (Display* d = terminalDisplay.load()) return d;
  std::lock_guard<std::mutex> lock(creationMutex);
  if (Display* d = terminalDisplay.load()) return d;
  Display* d = loadTerminalDisplay();
  terminalDisplay.store(d);
  return d;
}

const char* displayUnavailableReason() { return unavailableReason; }

Display* displaySetByTest() { return displayOfTest(); }

Display* displayForWake() {
  if (Display* d = displayOfTest()) return d;
  if (Display* d = requestDesktopDisplay()) return d;
  return terminalDisplay.load();
}

}  // namespace winui
