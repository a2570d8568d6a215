// WvValueParser: the ODBC attribute-list parser.
//
// The list is a sequence of elements "keyword=value", each ended by a NUL byte (the
// substring may end without a final NUL). Keywords are compared without regard to
// (ASCII) case; when a keyword occurs twice the first element wins; an element without
// '=' is ignored; an empty element is skipped. Neither keyword nor value is trimmed.
// The parser refers to the caller's bytes; it copies nothing but its index.
// Not thread-safe; one parser per request.
#pragma once
#include "kqutl16/object.h"

class KQ_API WvValueParser : public WvObject {
 public:
  // text: the list; the remaining arguments must be 0, null, 0.
  WvValueParser(const WvSubString& text, int options, void* reserved, int flags);
  ~WvValueParser() override;
  WvValueParser(const WvValueParser&) = delete;  // the index is owned
  WvValueParser& operator=(const WvValueParser&) = delete;
  // Builds the index. 0 when parsed, 1 when out of memory or the arguments are wrong.
  WvStatus initialize();
  // The value of the element with this keyword, or null. The result stays valid until
  // the parser is deleted; it refers to the caller's bytes.
  const WvSubString* getAttributeValue(const char* keyword) const;

 private:
  struct Element;
  WvSubString text_;
  int options_;
  Element* elements_ = nullptr;
  unsigned int count_ = 0;
};
