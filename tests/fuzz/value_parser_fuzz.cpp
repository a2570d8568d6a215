// libFuzzer target for the attribute-list parser: any bytes as the list, a few
// lookups. The parser must stay within the bytes it is given (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kqutl16/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly size bytes, so that reading one byte too far is caught.
  char* bytes = new char[size ? size : 1];
  if (size) std::memcpy(bytes, data, size);
  {
    WvSubString text(bytes, size);
    WvValueParser parser(text, 0, nullptr, 0);
    if (parser.initialize() == 0) {
      static const char* const kKeywords[] = {"DSN", "dsn", "Description", "SRVR", "", "=", "A"};
      for (const char* keyword : kKeywords) {
        const WvSubString* value = parser.getAttributeValue(keyword);
        if (value != nullptr && value->length() > 0) {
          // Touch the first and last byte of the value: both must lie inside the input.
          volatile char first = value->data()[0];
          volatile char last = value->data()[value->length() - 1];
          (void)first;
          (void)last;
        }
      }
    }
  }
  delete[] bytes;
  return 0;
}
