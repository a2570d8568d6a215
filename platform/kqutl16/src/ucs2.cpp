// xoAnsiToUCS2: byte text in the system's code set to UCS-2.
//
// UTF-8 mode decodes UTF-8 strictly (overlong forms, surrogates and truncated
// sequences are not characters). Otherwise the text is converted with iconv from the
// locale's code set; when the locale names none we can use (the C locale's ASCII, or a
// UTF-8 locale while the code-page mode says otherwise), the double-byte mode uses the
// system code page's own character set, and the single-byte mode takes bytes below
// 0x80 as themselves and the others as Latin-1.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

#include "kqutl16/mds.h"
#include "kqutl16/text.h"
#include "os/code_page.h"
#include "os/utf8.h"

namespace {

constexpr uint16_t kReplacement = 0xFFFD;

// Appends units to a bounded output, remembering whether anything was cut.
class Ucs2Output {
 public:
  Ucs2Output(uint16_t* dst, size_t size) : dst_(dst), capacity_(size - 1) {}
  void put(uint32_t codePoint) {
    if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = kReplacement;
    if (written_ == capacity_) {
      cut_ = true;
      return;
    }
    dst_[written_++] = static_cast<uint16_t>(codePoint);
  }
  bool full() const { return cut_; }
  size_t finish() {
    dst_[written_] = 0;
    return written_;
  }

 private:
  uint16_t* dst_;
  size_t capacity_;
  size_t written_ = 0;
  bool cut_ = false;
};

// A broken sequence becomes one replacement for all the bytes that belonged to it.
void decodeUtf8(const unsigned char* src, size_t length, Ucs2Output& out) {
  for (size_t i = 0; i < length && !out.full();) {
    OsUtf8Char decoded;
    osDecodeUtf8(src + i, length - i, &decoded);
    out.put(decoded.codePoint);
    i += decoded.length;
  }
}

void decodeLatin1(const unsigned char* src, size_t length, Ucs2Output& out) {
  for (size_t i = 0; i < length && !out.full(); ++i) out.put(src[i]);
}

// Converts with iconv to UTF-32LE and hands out code points; false when the converter
// cannot be opened.
bool decodeWithIconv(const char* charset, const unsigned char* src, size_t length,
                     Ucs2Output& out) {
  iconv_t converter = iconv_open("UTF-32LE", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(src));
  size_t inLeft = length;
  while (inLeft > 0 && !out.full()) {
    unsigned char buffer[256];
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    size_t produced = sizeof buffer - outLeft;
    for (size_t k = 0; k + 4 <= produced; k += 4) {
      out.put(static_cast<uint32_t>(buffer[k]) | static_cast<uint32_t>(buffer[k + 1]) << 8 |
              static_cast<uint32_t>(buffer[k + 2]) << 16 | static_cast<uint32_t>(buffer[k + 3]) << 24);
    }
    if (result == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or incomplete sequence: replace one byte and go on.
      out.put(kReplacement);
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return true;
}

bool sameCharset(const char* a, const char* b) { return strCompareCi(a, b) == 0; }

// The locale's code set when it is one iconv should convert from here, else null.
// The text goes into buffer.
const char* usableLocaleCharset(char* buffer, size_t size) {
  locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return nullptr;
  strCopy(buffer, size, nl_langinfo_l(CODESET, environment));
  freelocale(environment);
  if (buffer[0] == '\0' || sameCharset(buffer, "ANSI_X3.4-1968") || sameCharset(buffer, "ASCII") ||
      sameCharset(buffer, "US-ASCII") || sameCharset(buffer, "UTF-8") || sameCharset(buffer, "UTF8"))
    return nullptr;
  return buffer;
}

}  // namespace

WvStatus xoAnsiToUCS2(uint16_t* dst, size_t dstSize, const char* src, long length,
                      void* reserved, size_t* count, int flags) {
  if (count != nullptr) *count = 0;
  if (dst == nullptr || dstSize == 0) return 1;
  dst[0] = 0;
  if (reserved != nullptr || flags != 0) return 1;
  if (src == nullptr) src = "";
  // Conversion stops at a NUL byte also when a length is given.
  size_t bytes = length < 0 ? std::strlen(src) : strnlen(src, static_cast<size_t>(length));
  const auto* text = reinterpret_cast<const unsigned char*>(src);

  Ucs2Output out(dst, dstSize);
  int mode = mdsCodePageModeOfThread();
  if (mode == mdsModeUtf8) {
    decodeUtf8(text, bytes, out);
  } else {
    char localeCharset[64];
    const char* charset = usableLocaleCharset(localeCharset, sizeof localeCharset);
    if (charset == nullptr && mode == mdsModeDoubleByte) charset = osDoubleByteCharset(osSystemCodePage());
    if (charset == nullptr || !decodeWithIconv(charset, text, bytes, out))
      decodeLatin1(text, bytes, out);
  }
  bool cut = out.full();
  size_t written = out.finish();
  if (count != nullptr) *count = written;
  return cut ? 1 : 0;
}
