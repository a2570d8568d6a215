// The record of the About page's animation: which window and controls it draws on,
// its thread, and the flag that stops it; the animation routine and the page's paint.
//
// The sheet's thread fills the record, starts the animation thread with its address
// and later stops it with wvStopAnimation and waits for the thread; the animation thread only reads
// the record (animStop on every pass) and never waits for the sheet's thread.
#pragma once
#include <atomic>
#include <sqltypes.h>

#include "kqutl16/export.h"

struct WvAboutDlgAnimate {
  HINSTANCE animModule = nullptr;  // the resource module
  HWND animWindow = nullptr;       // the About page
  void* animThread = nullptr;      // the animation thread's handle
  std::atomic<int> animStop{0};    // nonzero: the animation ends at its next pass
  int animControlIds[4] = {601, 602, 603, 604};
};

// The thread routine of the animation, given the record's address. While animStop is 0
// it sweeps a light across the third control (animControlIds[2]) and turns the fourth
// (animControlIds[3]) through a few keyboard hints; it only sets control texts, reads
// animStop at least every 50 ms and ends within about that time once it is set. On the
// way out it leaves both controls with their resting texts ("* * *" and the page-switch
// hint). The first two controls keep their texts. Returns 0; 1 for a null record.
KQ_API DWORD wvPerformAnimation(void* animation);

// Sets animStop and wakes the animation from its wait between frames, so that it ends
// at once rather than at its next look at the flag (a page left or a sheet closed does
// not wait out a frame). Any thread.
KQ_API void wvStopAnimation(WvAboutDlgAnimate* animation);

// Paints the About page: asks the display to draw the page again. FALSE when page is
// not a window. The page's thread.
KQ_API BOOL wvAboutDlgPaint(HWND page);
