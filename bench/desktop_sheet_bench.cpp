// The setup sheet as a desktop window (needs an X server: run under xvfb-run):
//  - open: from the SQLConfigDataSource call of a host that passes its own window to the
//    first scene the display process reports drawn, the process started cold each time,
//    with odbc.ini holding 10 or 5,000 data sources of 33 entries each;
//  - key: from a key press sent to the X server (XTest) to the display reporting the
//    scene with the typed character drawn (the whole path: X, GTK, socket, the dialog
//    manager, socket, GTK, paint), keys 40 ms apart;
//  - the display process's memory while the sheet is open (counters rss_kib, peak_kib).
// The sheet is ended with Esc through the X server as a person would.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <odbcinst.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "bench_support.h"
#include "winui/display.h"

namespace {

using Clock = std::chrono::steady_clock;

void fillProfile(int count) {
  hyvbench::sandboxDir();
  std::ofstream ini(hyvbench::sandboxDir() + "/odbc.ini", std::ios::trunc);
  for (int i = 0; i < count; ++i) {
    ini << "[" << (i == count / 2 ? std::string("target") : "other" + std::to_string(i))
        << "]\nDriver=HYV ODBC Driver\n";
    for (int k = 0; k < 32; ++k) ini << "Key" << k << "=value" << k << "\n";
    ini << "\n";
  }
}

// What the display reports, for the benchmark's thread.
struct Frames {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned serial = 0;
  int pid = 0;
  Clock::time_point shownAt;

  static void started(int pid, void* self) {
    auto* f = static_cast<Frames*>(self);
    std::lock_guard<std::mutex> lock(f->mutex);
    f->pid = pid;
    f->serial = 0;
  }
  static void shown(unsigned serial, void* self) {
    auto* f = static_cast<Frames*>(self);
    {
      std::lock_guard<std::mutex> lock(f->mutex);
      f->serial = serial;
      f->shownAt = Clock::now();
    }
    f->changed.notify_all();
  }
  // Waits (bounded) for a frame after `after`; false on timeout.
  bool waitPast(unsigned after) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return serial > after; });
  }
};

Frames frames;

// The request of a host with a window of its own, on a thread of its own.
struct Request {
  std::thread thread;
  void start() {
    thread = std::thread([] {
      static int hostWindow;
      SQLConfigDataSource(reinterpret_cast<HWND>(&hostWindow), ODBC_CONFIG_DSN, "HYV ODBC Driver", "DSN=target\0");
    });
  }
  void join() {
    if (thread.joinable()) thread.join();
  }
};

Window findSheet(Display* x, Window root) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (std::string(name) == "HYV Data Source Setup") found = children[i];
      XFree(name);
    }
    if (!found) found = findSheet(x, children[i]);
  }
  if (children) XFree(children);
  return found;
}

void press(Display* x, KeySym key) {
  KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XFlush(x);
}

// Gives the sheet's window the keyboard (no window manager runs on the virtual server).
bool focusSheet(Display* x) {
  for (int tries = 0; tries < 2000; ++tries) {
    Window sheet = findSheet(x, DefaultRootWindow(x));
    XWindowAttributes attributes;
    if (sheet && XGetWindowAttributes(x, sheet, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(x, sheet, RevertToParent, CurrentTime);
      XSync(x, False);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

long statusKib(int pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
  return -1;
}

Display* openX(benchmark::State& state) {
  Display* x = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
  if (!x) state.SkipWithError("needs an X server (run under xvfb-run)");
  return x;
}

void observe() {
  winui::DesktopObserver observer;
  observer.started = &Frames::started;
  observer.frameShown = &Frames::shown;
  observer.context = &frames;
  winui::setDesktopObserver(observer);
}

void BM_DesktopSheetOpen(benchmark::State& state) {
  Display* x = openX(state);
  if (!x) return;
  fillProfile(static_cast<int>(state.range(0)));
  observe();
  for (auto _ : state) {
    Request request;
    {
      std::lock_guard<std::mutex> lock(frames.mutex);
      frames.serial = 0;
    }
    const auto start = Clock::now();
    request.start();
    if (!frames.waitPast(0)) {
      state.SkipWithError("no frame was drawn");
      request.join();
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(frames.shownAt - start).count());
    state.PauseTiming();
    if (focusSheet(x)) press(x, XK_Escape);
    request.join();
    state.ResumeTiming();
  }
  XCloseDisplay(x);
}
BENCHMARK(BM_DesktopSheetOpen)->Arg(10)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DesktopKeyToRepaint(benchmark::State& state) {
  Display* x = openX(state);
  if (!x) return;
  fillProfile(10);
  observe();
  Request request;
  request.start();
  if (!frames.waitPast(0) || !focusSheet(x)) {
    state.SkipWithError("the sheet did not open");
    request.join();
    XCloseDisplay(x);
    return;
  }
  // Into the Description box; typed and erased in turn, so it never fills.
  KeyCode alt = XKeysymToKeycode(x, XK_Alt_L);
  XTestFakeKeyEvent(x, alt, True, CurrentTime);
  press(x, XK_d);
  XTestFakeKeyEvent(x, alt, False, CurrentTime);
  unsigned seen;
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    seen = frames.serial;
  }
  frames.waitPast(seen);
  bool type = true;
  for (auto _ : state) {
    // At a typing pace (25 keys a second): the toolkit draws at most one frame per
    // refresh, so keys sent back to back would each wait for the next refresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    {
      std::lock_guard<std::mutex> lock(frames.mutex);
      seen = frames.serial;
    }
    const auto start = Clock::now();
    press(x, type ? XK_x : XK_BackSpace);
    type = !type;
    if (!frames.waitPast(seen)) {
      state.SkipWithError("no repaint after the key");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(frames.shownAt - start).count());
  }
  state.counters["rss_kib"] = static_cast<double>(statusKib(frames.pid, "VmRSS:"));
  state.counters["peak_kib"] = static_cast<double>(statusKib(frames.pid, "VmHWM:"));
  // Esc asks about the edit when the count of keys was odd; N keeps the sheet, so the
  // answer is Y, then the sheet is gone.
  press(x, XK_Escape);
  press(x, XK_y);
  request.join();
  XCloseDisplay(x);
}
BENCHMARK(BM_DesktopKeyToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
