// libFuzzer target for the UTF-8 decoder: any bytes, decoded from every position. A
// decoded character stays within the bytes, a character re-encodes to exactly the bytes
// it came from, and a refused sequence is U+FFFD over a lead byte and continuation bytes
// only (so a caller stepping over it always advances and stays inside). A cut to a
// limit never ends inside a character.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A copy of exactly size bytes, so that reading one byte too far is caught.
  auto* bytes = new unsigned char[size];
  std::memcpy(bytes, data, size);
  for (size_t at = 0; at < size; ++at) {
    OsUtf8Char c;
    const OsUtf8Status status = osDecodeUtf8(bytes + at, size - at, &c);
    require(c.length >= 1 && c.length <= kOsUtf8MaxLength && c.length <= size - at);
    if (status == osUtf8Ok) {
      unsigned char encoded[kOsUtf8MaxLength];
      require(osEncodeUtf8(c.codePoint, encoded) == c.length);
      require(std::memcmp(encoded, bytes + at, c.length) == 0);
    } else {
      require(c.codePoint == 0xFFFD);
      for (size_t k = 1; k < c.length; ++k) require((bytes[at + k] & 0xC0) == 0x80);
    }
  }
  // The cut never ends inside a character: the byte after it starts one.
  for (size_t limit = 0; limit < size; limit += 7) {
    const size_t kept = osUtf8CutLength(reinterpret_cast<const char*>(bytes), size, limit);
    require(kept <= limit);
    require(kept == 0 || (bytes[kept] & 0xC0) != 0x80);
  }
  delete[] bytes;
  return 0;
}
