// The status line of a top-level dialog or sheet: one row that shows either the
// transient result a program set with WinuiSetStatusText, or the keys the focused
// control answers to. The result lives in the window's statusText until the user's
// next key or click (clearStatusResult, called by the input path) or until replaced.
#pragma once
#include <string>

#include "window_model.h"

namespace winui {

// Clears the transient result of the modal window (the user pressed a key or clicked).
void clearStatusResult(HWND modal);

// The key hints of the focused control of modal (a dialog, a message box, the help
// viewer or a sheet frame; sheet tells which). Caller holds the lock.
std::string keyHints(Window* modal, bool sheet);

}  // namespace winui
