// Byte-text helpers of the utility library. Texts are NUL-terminated bytes in the
// locale's code set. Character classes take unsigned char values. Thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kqutl16/export.h"

// Copies src into dst of size bytes, cut to size - 1 bytes and always NUL-terminated
// (size 0 writes nothing). A null src copies the empty text. Returns dst.
KQ_API char* strCopy(char* dst, size_t size, const char* src);
// First occurrence of the byte in text, or null (the NUL byte finds the terminator).
KQ_API char* strFind(const char* text, int byte);
// Nonzero when the texts are equal without regard to ASCII case.
KQ_API int strEqualCi(const char* a, const char* b);
// 0 when equal without regard to ASCII case; otherwise <0 or >0 like strcmp on the
// lower-cased bytes.
KQ_API int strCompareCi(const char* a, const char* b);
// Cuts trailing blanks (isspace) in place; returns the new length.
KQ_API size_t strRightTrim(char* text);

// As strcpy, strcat, strcmp and strlen.
KQ_API char* BUTSTCPY(char* dst, const char* src);
KQ_API char* BUTSTCAT(char* dst, const char* src);
KQ_API int BUTSTCMP(const char* a, const char* b);
KQ_API size_t BUTSTLEN(const char* text);

// Decimal text of the value into text (which must hold 21 bytes); returns text.
KQ_API char* convert(char* text, unsigned long value);
KQ_API char* convert(char* text, long value);

// Converts the text src (in the locale's code set; length -1 means NUL-terminated)
// into UCS-2 in dst of dstSize units, always NUL-terminated; characters outside the
// basic plane and bytes that do not decode become U+FFFD. *count receives the units
// written without the NUL. reserved must be null and flags 0. Returns 0 on success,
// 1 when the text was cut to fit.
KQ_API WvStatus xoAnsiToUCS2(uint16_t* dst, size_t dstSize, const char* src, long length,
                             void* reserved, size_t* count, int flags);
