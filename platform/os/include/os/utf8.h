// UTF-8: the one decoder and encoder of every library above.
//
// The decoder is strict: a character is the shortest form of a Unicode scalar value, so
// overlong forms, UTF-16 surrogates (U+D800-U+DFFF), values beyond U+10FFFF, stray
// continuation bytes, bytes that never occur in UTF-8 (0xC0, 0xC1, 0xF5-0xFF) and
// sequences cut short are refused with a status that says which. What a caller makes of
// a refused sequence is its own choice (a replacement character for one byte or for the
// whole broken sequence, or a refusal of the text); the decoder tells it both spans.
//
// Pure functions on the caller's bytes; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/export.h"

enum OsUtf8Status : int {
  osUtf8Ok = 0,
  osUtf8BadByte = 1,       // a continuation byte without a lead, or 0xC0, 0xC1, 0xF5-0xFF
  osUtf8Incomplete = 2,    // a lead byte without all its continuation bytes
  osUtf8Overlong = 3,      // a longer form of a character than its shortest one
  osUtf8Surrogate = 4,     // U+D800-U+DFFF, which UTF-8 does not carry
  osUtf8BeyondUnicode = 5, // above U+10FFFF
};

// One decoded character. On success codePoint is the character and length its bytes
// (1-4). On a refusal codePoint is U+FFFD and length the bytes of the broken sequence:
// its lead byte and the continuation bytes that follow it, as many as the lead byte
// announces at most (1 for a bad byte), so that a caller may step over it as one.
struct OsUtf8Char {
  uint32_t codePoint = 0;
  size_t length = 0;
};

// The largest number of bytes of one character.
constexpr size_t kOsUtf8MaxLength = 4;

// Decodes the character that starts at bytes[0] of the size bytes there (size >= 1).
// ASCII is decoded here, inline, as most text is; longer sequences in the library.
OS_API OsUtf8Status osDecodeUtf8Sequence(const unsigned char* bytes, size_t size, OsUtf8Char* out);
inline OsUtf8Status osDecodeUtf8(const unsigned char* bytes, size_t size, OsUtf8Char* out) {
  if (bytes[0] >= 0x80) return osDecodeUtf8Sequence(bytes, size, out);
  out->codePoint = bytes[0];
  out->length = 1;
  return osUtf8Ok;
}

// How many of the length bytes of a UTF-8 text to keep so that at most limit remain and
// the cut does not fall inside a character: length when it fits, else limit stepped back
// to the start of the character there.
OS_API size_t osUtf8CutLength(const char* text, size_t length, size_t limit);

// Writes the UTF-8 bytes of a code point to out (room for kOsUtf8MaxLength bytes) and
// returns how many; 0, and nothing written, for a surrogate or a value beyond U+10FFFF.
OS_API size_t osEncodeUtf8(uint32_t codePoint, unsigned char* out);
