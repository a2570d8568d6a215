// The modal loop: draw, take one input event, handle it, until the window has ended.
#include <algorithm>

#include "dialogs.h"
#include "input.h"

namespace winui {

namespace {

bool hasEnded(HWND window, INT_PTR* result) {
  if (isSheet(window)) return sheetHasEnded(window, result);
  ModelLock lock;
  Window* w = findWindow(window);
  if (!w) {
    *result = IDCANCEL;
    return true;
  }
  *result = w->endResult;
  return w->ended;
}

void forceEnd(HWND window) {
  if (isSheet(window)) {
    sheetForceEnd(window);
    return;
  }
  EndDialog(window, IDCANCEL);
}

}  // namespace

INT_PTR runModal(HWND window, Display* display, const ModalInfo& info) {
  HWND previousFocus = GetFocus();
  pushModal(window);
  {
    ModelLock lock;
    if (Window* w = findWindow(window)) w->modal = true;
  }
  display->modalStarted(info);
  INT_PTR result = 0;
  while (!hasEnded(window, &result)) {
    display->render(buildScene());
    InputEvent event;
    if (!display->nextEvent(info, &event)) {
      // No more input can come: close the window as Esc would, and end it if its
      // procedure refuses, so that nothing waits for input forever.
      cancelModal(window);
      if (!hasEnded(window, &result)) forceEnd(window);
      hasEnded(window, &result);
      break;
    }
    processEvent(window, event);
  }
  popModal(window);
  display->modalEnded(info, result);
  if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
  if (topModal()) display->render(buildScene());
  return result;
}

}  // namespace winui
