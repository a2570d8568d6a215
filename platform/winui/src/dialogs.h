// Dialogs built from templates or in code, and the modal loop that runs them.
#pragma once
#include "window_model.h"
#include "winui/resource.h"

namespace winui {

// Creates a dialog from a template: a top-level window owned by owner (child false), or a
// page laid into parent at (x, y) (child true). Sends no messages. Null on failure.
HWND createDialogFromTemplate(const DialogTemplate& tmpl, HWND ownerOrParent, DLGPROC proc,
                              bool child, int x, int y);
// Creates an empty top-level dialog of the given size, centred on the screen.
HWND createEmptyDialog(const std::string& caption, int width, int height, DLGPROC proc,
                       SceneWindowKind kind);
// The first control of dialog that Tab reaches (enabled, visible, tab stop), or null.
HWND firstTabStop(HWND dialog);
// Sends WM_INITDIALOG and, when the procedure asks for it, gives the first tab stop the
// focus. Returns the procedure's answer.
INT_PTR initDialog(HWND dialog, HWND focusCandidate, LPARAM initParam);

// Runs the modal loop of window (a dialog or a sheet frame) until it ends; returns its
// result. The display must have been checked by the caller.
INT_PTR runModal(HWND window, Display* display, const ModalInfo& info);

// Lays a message box out for the screen's current size (its text wrapped to fit, its
// buttons centred) and centres it.
void layoutMessageBox(HWND dialog);

// Centres a top-level window on the screen.
void centreOnScreen(HWND window);

}  // namespace winui
