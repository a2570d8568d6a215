// The one input path of the dialog manager. Every input event, from the terminal or from
// a test script, goes through processEvent on the modal loop's thread, so scripted tests
// press buttons exactly as a person does: a disabled or hidden control cannot be clicked
// or typed into, an edit box keeps its limit, and each change sends its notifications.
#pragma once
#include "window_model.h"

namespace winui {

// Handles one event for the top modal window (a dialog or a sheet frame).
void processEvent(HWND modal, const InputEvent& event);

// The control with this id that the user can reach in the modal window: in a sheet, the
// active page's control first, then the frame's. Null when there is none.
HWND findReachableControl(HWND modal, int id);
// Asks the modal window to close as the Esc key or a lost terminal would.
void cancelModal(HWND modal);

// A control label without its & marks ("&Cancel" -> "Cancel").
std::string plainLabel(const std::string& text);
// Whether a button label reads Cancel: Esc presses such a button in a dialog that has
// no IDCANCEL control.
bool isCancelLabel(const std::string& text);
// Moves the focus on from control (which is about to be disabled or hidden) to the next
// control of its dialog or sheet that can take it, when control has the focus there.
void moveFocusOnFrom(HWND control);

// Sheet hooks (property_sheet.cpp).
// Edits of the user that no apply has written while pages still report changes.
bool sheetHasUnappliedEdits(HWND frame);
bool isSheet(HWND window);
HWND sheetActivePage(HWND frame);
bool sheetSelectPage(HWND frame, int index);
int sheetPageCount(HWND frame);
int sheetCurrentIndex(HWND frame);
bool sheetHasEnded(HWND frame, INT_PTR* result);
void sheetForceEnd(HWND frame);
std::vector<std::string> sheetTitlesOf(HWND frame);
// The page whose tab covers screen column x of the tab row, or -1.
int sheetTabAt(HWND frame, int x);
// Lays the sheet out for the screen as it is now: from 80 x 20 up to 24 rows, and wider
// up to 160 columns, whose extra columns widen the page's fields and frames that reach
// its right edge (paths, descriptions).
void sheetLayout(HWND frame);
// Scrolls the active page so that its focused control shows (on a screen lower than the
// page); the rows shown, in screen cells, go to *area, and whether more lie above or below.
void sheetPageView(HWND frame, RECT* area, bool* moreAbove, bool* moreBelow);

}  // namespace winui
