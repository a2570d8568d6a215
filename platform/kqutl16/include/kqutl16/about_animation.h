// The record of the About page's animation: which window and controls it draws on,
// its thread, and the flag that stops it.
//
// The sheet's thread fills the record, starts the animation thread with its address
// and later sets animStop and waits for the thread; the animation thread only reads
// the record (animStop on every pass) and never waits for the sheet's thread.
#pragma once
#include <atomic>
#include <sqltypes.h>

struct WvAboutDlgAnimate {
  HINSTANCE animModule = nullptr;  // the resource module
  HWND animWindow = nullptr;       // the About page
  void* animThread = nullptr;      // the animation thread's handle
  std::atomic<int> animStop{0};    // nonzero: the animation ends at its next pass
  int animControlIds[4] = {601, 602, 603, 604};
};
