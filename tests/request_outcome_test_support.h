// The setup library's outcome of the last request (hyvsetup/request_result.h), read from
// the library the installer loaded for it: the test programs do not link the library,
// so it is found among the loaded objects by its path. A library that is not loaded
// gives number 0 and hyvRequestNone.
#pragma once
#include <dlfcn.h>

#include "hyvsetup/request_result.h"

namespace hyvtest {

inline HyvRequestResult lastRequestResult() {
  HyvRequestResult result{};
  void* library = dlopen(HYV_SETUP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (!library) return result;
  auto read = reinterpret_cast<void (*)(HyvRequestResult*)>(dlsym(library, "hyvLastRequestResult"));
  if (read) read(&result);
  dlclose(library);
  return result;
}

}  // namespace hyvtest
