// WvValueParser: indexes the elements of an ODBC attribute list once, then answers
// keyword lookups from the index. Every scan is bounded by the substring's length, so
// any bytes are safe input.
#include "kqutl16/parser.h"

#include <cstring>
#include <new>

#include "kqutl16/ram.h"

struct WvValueParser::Element {
  const char* keyword;
  size_t keywordLength;
  WvSubString value;
};

namespace {

unsigned char lowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool equalCi(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (lowerAscii(static_cast<unsigned char>(a[i])) != lowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Calls visit(keyword, keywordLength, value, valueLength) for each element that has an
// '=', in list order. Elements end at a NUL byte or at the end of the bytes.
template <typename Visit>
void forEachElement(const char* bytes, size_t length, Visit visit) {
  size_t start = 0;
  while (start < length) {
    const void* nul = std::memchr(bytes + start, '\0', length - start);
    size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : length;
    const void* equals = std::memchr(bytes + start, '=', end - start);
    if (equals != nullptr) {
      size_t keywordEnd = static_cast<size_t>(static_cast<const char*>(equals) - bytes);
      visit(bytes + start, keywordEnd - start, bytes + keywordEnd + 1, end - keywordEnd - 1);
    }
    start = end + 1;
  }
}

}  // namespace

WvValueParser::WvValueParser(const WvSubString& text, int options, void* reserved, int flags)
    : text_(text.data(), text.length()),
      // options_ keeps whether the construction arguments were other than (0, null, 0).
      options_((options != 0 || reserved != nullptr || flags != 0) ? 1 : 0) {}

WvValueParser::~WvValueParser() {
  for (unsigned int i = 0; i < count_; ++i) elements_[i].~Element();
  ramFree(elements_);
}

WvStatus WvValueParser::initialize() {
  // A second call builds the index afresh.
  for (unsigned int i = 0; i < count_; ++i) elements_[i].~Element();
  ramFree(elements_);
  elements_ = nullptr;
  count_ = 0;

  if (options_ != 0) return 1;
  const char* bytes = text_.data();
  size_t length = text_.length();
  if (bytes == nullptr) return length == 0 ? 0 : 1;

  size_t found = 0;
  forEachElement(bytes, length, [&](const char*, size_t, const char*, size_t) { ++found; });
  if (found == 0) return 0;
  if (found > static_cast<unsigned int>(-1) || found > static_cast<size_t>(-1) / sizeof(Element))
    return 1;
  void* block = ramAlloc(found * sizeof(Element));
  if (block == nullptr) return 1;
  elements_ = static_cast<Element*>(block);
  forEachElement(bytes, length,
                 [&](const char* keyword, size_t keywordLength, const char* value, size_t valueLength) {
                   new (&elements_[count_]) Element{keyword, keywordLength, WvSubString(value, valueLength)};
                   ++count_;
                 });
  return 0;
}

const WvSubString* WvValueParser::getAttributeValue(const char* keyword) const {
  if (keyword == nullptr) return nullptr;
  size_t length = std::strlen(keyword);
  // The first element with the keyword wins.
  for (unsigned int i = 0; i < count_; ++i) {
    const Element& element = elements_[i];
    if (element.keywordLength == length && equalCi(element.keyword, keyword, length))
      return &element.value;
  }
  return nullptr;
}
