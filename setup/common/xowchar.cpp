// The exported 16-bit wide-text helpers and ramAllocStr (see hyvsetup/xowchar.h).
#include "hyvsetup/xowchar.h"

#include <cstring>
#include <cwctype>

#include "kqutl16/ram.h"

namespace {

// towupper / towlower work on wint_t (32 bits here); a mapping that leaves the
// 16-bit range keeps the unit as it was instead of cutting the result.
uint16_t mapUnit(uint16_t unit, wint_t (*map)(wint_t)) {
  const wint_t mapped = map(static_cast<wint_t>(unit));
  return mapped <= 0xFFFF ? static_cast<uint16_t>(mapped) : unit;
}

uint16_t lowerUnit(uint16_t unit) { return mapUnit(unit, towlower); }

// Reducing to -1, 0 or 1 before the cast keeps the sign: 1 - 0x8002 is -32769, which cut to a
// short would become 32767.
short signOf(int difference) { return static_cast<short>((difference > 0) - (difference < 0)); }

// wcsncmp on 16-bit units, with an optional per-unit mapping (for the _wcsnicmp form).
short compareUnits(const uint16_t* a, const uint16_t* b, size_t count, bool ignoreCase) {
  for (size_t i = 0; i < count; ++i) {
    const int left = ignoreCase ? lowerUnit(a[i]) : a[i];
    const int right = ignoreCase ? lowerUnit(b[i]) : b[i];
    if (left != right) return signOf(left - right);
    // Tested after the difference, so a shorter text sorts first: "ab" against "abc" reaches 0 -
    // 99 and gives -1. Equal units of 0 mean both texts ended together.
    if (left == 0) return 0;
  }
  return 0;
}

// As a count this never ends the loop in practice, so the forms without lengths rely on the
// terminators.
constexpr size_t unbounded = static_cast<size_t>(-1);

size_t smaller(size_t x, size_t y) { return x < y ? x : y; }

unsigned long mapText(uint16_t* text, wint_t (*map)(wint_t)) {
  unsigned long length = 0;
  for (; text[length] != 0; ++length) text[length] = mapUnit(text[length], map);
  return length;
}

// _wcsrev: reverses the units before the terminator in place.
void reverseUnits(uint16_t* text) {
  size_t length = wcsLen(text);
  // j is one past the unit to swap, so an empty text never needs length - 1. Length 4 swaps units
  // 0/3 and 1/2; length 3 swaps 0/2 and leaves the middle.
  for (size_t i = 0, j = length; i + 1 < j; ++i, --j) {
    const uint16_t unit = text[i];
    text[i] = text[j - 1];
    text[j - 1] = unit;
  }
}

}  // namespace

unsigned long wcsLen(const uint16_t* text) {
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  return length;
}

unsigned long wcsUpper(uint16_t* text) { return mapText(text, towupper); }

unsigned long wcsLower(uint16_t* text) { return mapText(text, towlower); }

uint16_t* wcsCopy(uint16_t* dst, const uint16_t* src) {
  size_t i = 0;
  // The test follows the store, so the terminator is copied too; dst needs room for the length
  // plus one unit.
  do {
    dst[i] = src[i];
  } while (src[i++] != 0);
  return dst;
}

uint16_t* wcsCopy(uint16_t* dst, const uint16_t* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i] != 0; ++i) dst[i] = src[i];
  // Pads the rest with NULs. When src has count units or more, nothing is left to pad and dst gets
  // no terminator.
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

// dst must already be terminated and have room for both texts and one terminator.
uint16_t* wcsCat(uint16_t* dst, const uint16_t* src) {
  wcsCopy(dst + wcsLen(dst), src);
  return dst;
}

short wcsCompare(const uint16_t* a, const uint16_t* b) {
  return compareUnits(a, b, unbounded, false);
}

// Only the smaller length is compared, so a text equals its own prefix: "abc" with 3 against
// "abcdef" with 6 gives 0.
short wcsCompare(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB) {
  return compareUnits(a, b, smaller(lenA, lenB), false);
}

// Case is folded by towlower, so letters beyond ASCII depend on the LC_CTYPE locale in force.
short wcsCompareCi(const uint16_t* a, const uint16_t* b) {
  return compareUnits(a, b, unbounded, true);
}

short wcsCompareCi(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB) {
  return compareUnits(a, b, smaller(lenA, lenB), true);
}

unsigned short wcsEqual(const uint16_t* a, const uint16_t* b) {
  return wcsCompare(a, b) == 0 ? 1 : 0;
}

unsigned short wcsEqual(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB) {
  return wcsCompare(a, lenA, b, lenB) == 0 ? 1 : 0;
}

unsigned short wcsEqualCi(const uint16_t* a, const uint16_t* b) {
  return wcsCompareCi(a, b) == 0 ? 1 : 0;
}

unsigned short wcsEqualCi(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB) {
  return wcsCompareCi(a, lenA, b, lenB) == 0 ? 1 : 0;
}

uint16_t* wcsFind(const uint16_t* text, const uint16_t* pattern) {
  const size_t patternLength = wcsLen(pattern);
  for (const uint16_t* start = text;; ++start) {
    // An empty pattern compares zero units and matches at once. A candidate near the end stops at
    // the text's NUL, which differs from any pattern unit, so nothing beyond it is read.
    if (compareUnits(start, pattern, patternLength, false) == 0) {
      return const_cast<uint16_t*>(start);
    }
    if (*start == 0) return nullptr;
  }
}

uint16_t* wcsFind(const uint16_t* text, char byte) {
  const uint16_t unit = static_cast<unsigned char>(byte);
  for (const uint16_t* at = text;; ++at) {
    // Tested before the end check, so a search for byte 0 finds the terminator instead of giving
    // null.
    if (*at == unit) return const_cast<uint16_t*>(at);
    if (*at == 0) return nullptr;
  }
}

uint16_t* wcsFind(uint16_t* text, char byte, strFindOptions options) {
  // The caller's text stays reversed and the result points into it: 'a' in "abcd" leaves "dcba"
  // and gives offset 3.
  if (options != strFindForward) reverseUnits(text);
  return wcsFind(text, byte);
}

uint16_t* wcsCharNext(const uint16_t* position) { return const_cast<uint16_t*>(position + 1); }

uint16_t* wcsCharNext(const uint16_t* position, size_t count) {
  return const_cast<uint16_t*>(position + count);
}

char* ramAllocStr(const char* src, size_t length) {
  if (length == static_cast<size_t>(-1)) return nullptr;  // length + 1 would wrap
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  // With length 0 src is not read at all.
  if (length != 0) std::memcpy(copy, src, length);
  copy[length] = '\0';
  return copy;
}

char* ramAllocStr(const char* src) { return ramAllocStr(src, std::strlen(src)); }
