// Byte-text helpers: bounded copy, search, ASCII case-insensitive comparison, trimming,
// the strcpy family under the library's names, and decimal conversion.
#include "kqutl16/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

unsigned char lowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

char* strCopy(char* dst, size_t size, const char* src) {
  if (dst == nullptr || size == 0) return dst;
  if (src == nullptr) src = "";
  // One byte is kept for the terminator: size 5 turns "hello" into "hell". strnlen also stops
  // reading src at that limit, so a longer source needs no terminator within it.
  size_t length = strnlen(src, size - 1);
  // memmove keeps the copy correct when src and dst overlap.
  std::memmove(dst, src, length);
  dst[length] = '\0';
  return dst;
}

char* strFind(const char* text, int byte) {
  if (text == nullptr) return nullptr;
  // The terminator counts as part of the string, so searching for 0 returns the end of the text.
  return const_cast<char*>(std::strchr(text, static_cast<char>(byte)));
}

int strCompareCi(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  for (;; ++pa, ++pb) {
    int diff = lowerAscii(*pa) - lowerAscii(*pb);
    // Equal bytes with *pa at its terminator mean both strings ended, so *pb needs no check of its
    // own.
    if (diff != 0 || *pa == '\0') return diff;
  }
}

int strEqualCi(const char* a, const char* b) { return strCompareCi(a, b) == 0 ? 1 : 0; }

size_t strRightTrim(char* text) {
  if (text == nullptr) return 0;
  size_t length = std::strlen(text);
  while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1]))) --length;
  text[length] = '\0';
  return length;
}

char* BUTSTCPY(char* dst, const char* src) { return std::strcpy(dst, src); }
char* BUTSTCAT(char* dst, const char* src) { return std::strcat(dst, src); }
int BUTSTCMP(const char* a, const char* b) { return std::strcmp(a, b); }
size_t BUTSTLEN(const char* text) { return std::strlen(text); }

char* convert(char* text, unsigned long value) {
  // 21 bytes hold the 20 digits of the largest 64-bit value and the terminator. The caller's
  // buffer must have room for the text, since its size is not passed.
  if (text != nullptr) std::snprintf(text, 21, "%lu", value);
  return text;
}

char* convert(char* text, long value) {
  if (text != nullptr) std::snprintf(text, 21, "%ld", value);
  return text;
}
