/*
 * Fills the caller's error record with a code, the general failure kind and a printf-style
 * message; a caller wanting a narrower kind sets it afterwards.
 */
#include "profile_error.h"

#include <cstdarg>
#include <cstdio>

#include "kqutl16/profile_store.h"

namespace kqutl16 {

void profileError(ProfileStoreError* error, unsigned long code, const char* format, ...) {
  error->code = code;
  error->failure = profileFailureOther;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(error->message, sizeof(error->message), format, arguments);
  va_end(arguments);
}

}  // namespace kqutl16
