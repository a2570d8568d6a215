// The About page's animation and paint.
//
// The animation runs on its own thread and touches nothing but the texts of the page's
// static controls (which the dialog manager lets any thread set without waiting for the
// page's thread) and the record's stop flag. A frame lasts 100 ms, waited in two slices
// so that the flag is read at least every 50 ms; wvStopAnimation wakes the wait at once.
#include "kqutl16/about_animation.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "winui/winuser.h"

namespace {

constexpr DWORD kSliceMs = 50;
constexpr int kSlicesPerFrame = 2;
constexpr int kFramesPerHint = 40;  // a hint stays for 4 s

constexpr const char kRestingLight[] = "* * *";
constexpr const char* kHints[] = {
    "Ctrl-PgUp / Ctrl-PgDn or Alt+1..4 switch pages",
    "Tab and Shift-Tab move between the fields",
    "F1 opens the help of the page",
    "Enter presses the default button, Esc cancels",
};
constexpr int kHintCount = sizeof(kHints) / sizeof(kHints[0]);

// The light: a bright spot with a soft edge on a dotted track, bouncing from end to end.
constexpr int kTrackLength = 21;
void lightFrame(int frame, char* out) {
  int span = kTrackLength - 1;
  int step = frame % (2 * span);
  int at = step <= span ? step : 2 * span - step;
  for (int i = 0; i < kTrackLength; ++i) {
    int distance = i > at ? i - at : at - i;
    out[i] = distance == 0 ? 'O' : distance == 1 ? 'o' : '.';
  }
  out[kTrackLength] = '\0';
}

bool stopped(const WvAboutDlgAnimate* a) { return a->animStop.load(std::memory_order_acquire) != 0; }

// The waits between frames of every animation, woken by wvStopAnimation.
std::mutex frameMutex;
std::condition_variable frameWake;

// Waits one frame in slices; false as soon as the stop flag is set.
bool waitFrame(const WvAboutDlgAnimate* a) {
  std::unique_lock<std::mutex> lock(frameMutex);
  for (int i = 0; i < kSlicesPerFrame; ++i)
    if (frameWake.wait_for(lock, std::chrono::milliseconds(kSliceMs), [a] { return stopped(a); })) return false;
  return !stopped(a);
}

}  // namespace

DWORD wvPerformAnimation(void* animation) {
  auto* a = static_cast<WvAboutDlgAnimate*>(animation);
  if (!a) return 1;
  HWND page = a->animWindow;
  int lightId = a->animControlIds[2], hintId = a->animControlIds[3];
  char light[kTrackLength + 1];
  int hint = 0;
  for (int frame = 0; !stopped(a); ++frame) {
    lightFrame(frame, light);
    SetDlgItemTextA(page, lightId, light);
    if (frame % kFramesPerHint == 0) {
      SetDlgItemTextA(page, hintId, kHints[hint]);
      hint = (hint + 1) % kHintCount;
    }
    if (!waitFrame(a)) break;
  }
  SetDlgItemTextA(page, lightId, kRestingLight);
  SetDlgItemTextA(page, hintId, kHints[0]);
  return 0;
}

void wvStopAnimation(WvAboutDlgAnimate* animation) {
  if (!animation) return;
  {
    std::lock_guard<std::mutex> lock(frameMutex);  // not between a waiter's look and its wait
    animation->animStop.store(1, std::memory_order_release);
  }
  frameWake.notify_all();
}

BOOL wvAboutDlgPaint(HWND page) { return InvalidateRect(page, nullptr, TRUE); }
