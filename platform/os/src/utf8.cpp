// The strict UTF-8 decoder, the encoder and the cut at a character boundary (os/utf8.h).
#include "os/utf8.h"

namespace {

// Decodes one UTF-8 sequence at a time, encodes one code point, and shortens text without
// splitting a character. The decoder and the cut share the test for continuation bytes. A refused
// sequence yields U+FFFD and the number of bytes it covered, so a caller can step past it.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// size must be at least 1, since the first byte is read before size is looked at.
OsUtf8Status osDecodeUtf8Sequence(const unsigned char* bytes, size_t size, OsUtf8Char* out) {
  out->codePoint = 0xFFFD;
  out->length = 1;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) {
    out->codePoint = lead;
    return osUtf8Ok;
  }
  size_t length;
  uint32_t codePoint, minimum;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return osUtf8BadByte;
  }
  size_t taken = 1;
  while (taken < length && taken < size && isContinuation(bytes[taken])) {
    codePoint = (codePoint << 6) | (bytes[taken] & 0x3F);
    ++taken;
  }
  out->length = taken;
  if (taken < length) return osUtf8Incomplete;
  // E0 9F BF assembles to 0x7FF, below the three-byte minimum of 0x800, and is refused here.
  if (codePoint < minimum) return osUtf8Overlong;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return osUtf8Surrogate;
  if (codePoint > 0x10FFFF) return osUtf8BeyondUnicode;
  out->codePoint = codePoint;
  return osUtf8Ok;
}

size_t osUtf8CutLength(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  // text[kept] is the first byte dropped. For "ab\xC3\xA9" and limit 3 it is A9, so kept steps
  // back to 2, where the character starts.
  size_t kept = limit;
  while (kept > 0 && isContinuation(static_cast<unsigned char>(text[kept]))) --kept;
  return kept;
}

size_t osEncodeUtf8(uint32_t codePoint, unsigned char* out) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  if (codePoint < 0x80) {
    out[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  // The lead byte's marker and payload bits for each length; continuation bytes carry six
  // bits each.
  size_t length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  static constexpr unsigned char kLeadMarker[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Filled from the last byte backwards: 0x20AC gives AC, then 82, and the remaining 2 joins the
  // marker as E2.
  for (size_t k = length - 1; k > 0; --k) {
    out[k] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<unsigned char>(kLeadMarker[length] | codePoint);
  return length;
}
