// The NUL-separated, double-NUL-terminated attribute list (see attribute_list.h).
#include "attribute_list.h"

#include <cstring>

#include "kqutl16/ram.h"

namespace {

constexpr char dsnPrefix[] = "DSN=";
// sizeof counts the literal's NUL, so the length is 5 - 1 = 4.
constexpr size_t dsnPrefixLength = sizeof dsnPrefix - 1;

// a += b, false when the sum does not fit.
bool addSize(size_t* a, size_t b) {
  // Compares against the room left, because the sum itself would wrap around before it could be
  // tested.
  if (*a > static_cast<size_t>(-1) - b) return false;
  *a += b;
  return true;
}

// Returns the place after the NUL, where the next element or the closing NUL goes.
char* appendElement(char* at, const char* text, size_t length) {
  std::memcpy(at, text, length);
  at[length] = '\0';
  return at + length + 1;
}

}  // namespace

// Measures first, then fills one block of exactly that size. "S" with "A=1" takes 4 + 1 + 2 + 4 =
// 11 bytes. On null, *size is left untouched.
char* buildAttributeList(const char* dsn, const char* const* pairs, int pairCount,
                         size_t* size) {
  const size_t dsnLength = std::strlen(dsn);
  size_t total = 0;
  bool fits = addSize(&total, dsnPrefixLength) && addSize(&total, dsnLength) &&
              addSize(&total, 2);  // the element's NUL and the closing NUL
  for (int i = 0; fits && i < pairCount; ++i) {
    fits = addSize(&total, std::strlen(pairs[i])) && addSize(&total, 1);
  }
  if (!fits) return nullptr;

  char* list = static_cast<char*>(ramAlloc(total));
  if (list == nullptr) return nullptr;
  std::memcpy(list, dsnPrefix, dsnPrefixLength);
  char* at = appendElement(list + dsnPrefixLength, dsn, dsnLength);
  for (int i = 0; i < pairCount; ++i) at = appendElement(at, pairs[i], std::strlen(pairs[i]));
  *at = '\0';
  *size = total;
  return list;
}

char* buildAttributeList(const std::string& dsn, const std::vector<std::string>& pairs, size_t* size) {
  std::vector<const char*> texts;
  // The pointers borrow from pairs, which outlives the call below.
  for (const auto& pair : pairs) texts.push_back(pair.c_str());
  return buildAttributeList(dsn.c_str(), texts.data(), static_cast<int>(texts.size()), size);
}
