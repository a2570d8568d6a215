// libFuzzer target for the resource-file parser: any bytes as a resource file. A file
// that loads is read back (a few strings, every dialog template) and its promises are
// checked: controls lie inside their dialog, texts are within the size limit. The parser
// must stay within the bytes it is given (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "winui/resource.h"
#include "winui/windows.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly size bytes, so that reading one byte too far is caught.
  char* bytes = new char[size ? size : 1];
  if (size) std::memcpy(bytes, data, size);
  char error[256];
  HMODULE module = winuiLoadResourceText("fuzz.rsc", bytes, size, error, sizeof error);
  if (module == nullptr) {
    check(std::strncmp(error, "fuzz.rsc:", 9) == 0);
  } else {
    char text[4200];
    for (UINT id : {0u, 1u, 2u, 666u, 9999u, 20161u, 65535u}) {
      int n = LoadStringA(module, id, text, sizeof text);
      check(n >= 0 && n <= 4096 && std::strlen(text) == static_cast<size_t>(n));
      check(LoadStringA(module, id, text, 3) <= 2);
    }
    for (int id : {0, 1, 2, 3, 4, 5, 6, 65535}) {
      const DialogTemplate* dialog = winuiFindDialogTemplate(module, id);
      if (dialog == nullptr) continue;
      check(dialog->id == id && std::strlen(dialog->caption) <= 4096);
      check(dialog->controlCount >= 0 && dialog->controlCount <= 256);
      for (int i = 0; i < dialog->controlCount; ++i) {
        const ControlTemplate& control = dialog->controls[i];
        check(std::strlen(control.text) <= 4096);
        check(control.x >= 0 && control.y >= 0 && control.width > 0 && control.height > 0);
        check(control.x + control.width <= dialog->width);
        check(control.y + control.height <= dialog->height);
      }
    }
    check(winuiFreeResourceFile(module) == TRUE);
  }
  delete[] bytes;
  return 0;
}
