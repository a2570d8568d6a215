// Wide-text helpers and byte-text duplication exported by the setup library for the
// driver's other modules (the library itself does not call them).
//
// Wide text is a NUL-terminated array of 16-bit code units (uint16_t, not wchar_t,
// which is 32 bits wide on Linux); lengths and counts are in code units. Each function
// is the 16-bit counterpart of the C library function named in its comment. Case
// mapping goes through towupper / towlower of the calling thread's locale, one unit at
// a time; a unit whose mapping would not fit 16 bits is left as it is.
//
// Ownership: the functions work on the caller's buffers and keep nothing; only
// ramAllocStr allocates, and its result belongs to the caller (release with ramFree).
// Thread-safety: every function may be called from any thread on texts that no other
// thread changes meanwhile.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hyvsetup/export.h"

// How wcsFind(text, byte, options) searches.
enum strFindOptions : int {
  strFindForward = 0,   // as wcsFind(text, byte)
  strFindReversed = 1,  // any nonzero value: the text is reversed in place first and
                        // stays reversed; the search then runs over the reversed text
};

// wcslen.
HYV_API unsigned long wcsLen(const uint16_t* text);
// Upper-cases (lower-cases) every unit in place; returns the length (0 for the empty
// text, which stays unchanged).
HYV_API unsigned long wcsUpper(uint16_t* text);
HYV_API unsigned long wcsLower(uint16_t* text);

// wcscpy; wcsncpy with count (pads with NULs and, like wcsncpy, leaves dst without a
// terminator when src has count units or more).
HYV_API uint16_t* wcsCopy(uint16_t* dst, const uint16_t* src);
HYV_API uint16_t* wcsCopy(uint16_t* dst, const uint16_t* src, size_t count);
// wcscat.
HYV_API uint16_t* wcsCat(uint16_t* dst, const uint16_t* src);

// Comparisons: the result is -1, 0 or 1 (the sign of the C function's result; a raw
// difference of two 16-bit units does not fit a short). The length forms compare at
// most the smaller of lenA and lenB units (and stop at a NUL, as wcsncmp does).
// wcscmp.
HYV_API short wcsCompare(const uint16_t* a, const uint16_t* b);
// wcsncmp over min(lenA, lenB).
HYV_API short wcsCompare(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB);
// _wcsicmp: units compared after towlower.
HYV_API short wcsCompareCi(const uint16_t* a, const uint16_t* b);
// _wcsnicmp over min(lenA, lenB).
HYV_API short wcsCompareCi(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB);

// 1 when the matching comparison above gives 0, else 0.
HYV_API unsigned short wcsEqual(const uint16_t* a, const uint16_t* b);
HYV_API unsigned short wcsEqual(const uint16_t* a, size_t lenA, const uint16_t* b, size_t lenB);
HYV_API unsigned short wcsEqualCi(const uint16_t* a, const uint16_t* b);
HYV_API unsigned short wcsEqualCi(const uint16_t* a, size_t lenA, const uint16_t* b,
                                  size_t lenB);

// wcsstr: the first occurrence of pattern in text (text itself for an empty pattern),
// or null.
HYV_API uint16_t* wcsFind(const uint16_t* text, const uint16_t* pattern);
// wcschr: the first unit equal to the byte widened to 16 bits (as an unsigned byte, so
// 0xE9 finds U+00E9), or null; the byte 0 finds the terminator.
HYV_API uint16_t* wcsFind(const uint16_t* text, char byte);
// options 0: as wcsFind(text, byte). Any other value: reverses text in place (it stays
// reversed for the caller) and then searches the reversed text; the result points
// into it.
HYV_API uint16_t* wcsFind(uint16_t* text, char byte, strFindOptions options);

// The position one unit (count units) further on.
HYV_API uint16_t* wcsCharNext(const uint16_t* position);
HYV_API uint16_t* wcsCharNext(const uint16_t* position, size_t count);

// A new byte text from ramAlloc: exactly length bytes of src (NULs inside included)
// followed by a terminator. Null when the block cannot be allocated. src must hold
// length bytes (it may be null only when length is 0).
HYV_API char* ramAllocStr(const char* src, size_t length);
// Same with length = strlen(src); src must not be null.
HYV_API char* ramAllocStr(const char* src);
