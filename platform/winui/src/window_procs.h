// The built-in procedures of the window kinds, and the helpers they share. Each is
// called by SendMessageA without the model lock held.
#pragma once
#include "window_model.h"

namespace winui {

LRESULT controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT sheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND (id, code) from control to its parent.
void notifyParent(HWND control, WORD code);
// Creates a control window from its parts (used by templates and CreateWindowExA).
HWND createControl(HWND parent, WindowKind kind, int id, DWORD style, const char* text, RECT rect,
                   bool enabled, bool visible);
// The window kind of a class name and style ("BUTTON" with BS_AUTOCHECKBOX is a check box).
bool kindOfClass(const char* className, DWORD style, WindowKind* kind);
// Copies text into buffer of size bytes (cut at a UTF-8 boundary, NUL-terminated);
// returns the bytes copied without the NUL.
int copyWindowText(const std::string& text, char* buffer, int size);
// Destroys window and its children (no messages but WM_DESTROY).
void destroyTree(HWND window);

}  // namespace winui
