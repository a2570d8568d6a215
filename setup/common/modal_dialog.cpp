/*
 * Runs a resource template as a modal dialog and turns a failed creation into an entry on the
 * thread's error list, with text from the same resource library.
 */
#include "common/modal_dialog.h"

#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "kqutl16/errors.h"
#include "kqutl16/mds.h"

unsigned int runModalDialog(HWND parent, int16_t templateId, DLGPROC procedure, LPARAM initValue) {
  HWND active = GetActiveWindow();
  HWND owner = (!parent || IsChild(parent, active)) ? active : parent;
  useCallResources();
  INT_PTR result = DialogBoxParamA(resourceModule, MAKEINTRESOURCEA(templateId), owner, procedure, initValue);
  if (IsWindow(active) && GetActiveWindow() != active) SetFocus(active);
  // DialogBoxParamA gives -1 on failure. Comparing the low 16 bits means a dialog that ends with
  // 0xFFFF counts as failed too.
  if ((static_cast<uintptr_t>(result) & 0xFFFF) == 0xFFFF) {
    postError(9999);
    return 1;
  }
  return 0;
}

void postError(unsigned int code) {
  char text[256];
  loadResourceText(text, sizeof(text), code);
  auto* factory = static_cast<WvErrorFactory*>(mdsGetPerThreadData(mdsErrorFactory));
  if (!factory) return;
  WvError* error = factory->makeError(code, text, 0, 0, 0);
  if (error) WvErrorKeeper::addError(error);
}
