#include "base/attribute_list.h"

#include <cstring>

#include "common/char_class.h"
#include "kqutl16/ram.h"

size_t scannedLength(const char* list) {
  for (size_t i = 0; i < kScanLimit; ++i)
    if (list[i] == '\0' && list[i + 1] == '\0') return i;
  return kScanLimit;
}

bool dropParenthesisedElement(const char* list, size_t* length, char** copy) {
  size_t L = *length;
  const char* firstEnd = static_cast<const char*>(std::memchr(list, '\0', L));
  if (!firstEnd) return true;
  size_t p = firstEnd - list;        // the NUL that ends the first element
  size_t start = p + 1;              // the second element
  if (start >= L || list[start] != '(') return true;
  const char* secondEnd = static_cast<const char*>(std::memchr(list + start, '\0', L - start));
  size_t q = secondEnd ? static_cast<size_t>(secondEnd - list) : L;  // its NUL
  if (q > L || (q == L && L == kScanLimit)) return true;  // reaches past the scanned bytes
  // Step through the element character by character to its last character.
  size_t pos = start, last = start;
  while (pos < q) {
    last = pos;
    size_t n = charLength(list + pos);
    if (pos + n > q) n = 1;  // a lead byte in front of the NUL
    pos += n;
  }
  if (last + 1 != q || list[last] != ')') return true;

  char* trimmed = static_cast<char*>(ramAlloc(L + 2));
  if (!trimmed) return false;
  std::memcpy(trimmed, list, p);
  std::memcpy(trimmed + p, list + q, L - q);
  size_t newLength = L - (q - start) - 1;
  trimmed[newLength] = '\0';
  trimmed[newLength + 1] = '\0';
  *copy = trimmed;
  *length = newLength;
  return true;
}

