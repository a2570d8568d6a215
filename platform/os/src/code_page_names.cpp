// The mapping from a locale's codeset name to the layer's code page, and the reading of
// the environment's locale (os/code_page.h).
#include "os/code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Turns a codeset name, or the locale named by the environment, into a code page. The environment
// path asks the C library for the locale's codeset first, and cuts the codeset out of the
// variable's text only when that locale cannot be created. Both ways end in the same table lookup,
// where an unknown name becomes osCodePageSingleByte.
struct CodesetName {
  const char* normalized;  // upper case, without '-', '_' and '.'
  OsCodePage codePage;
};

// Keys must already be in normalized form, since the lookup compares them exactly; a key such as
// "EUC-KR" would never match.
const CodesetName kCodesets[] = {
    {"UTF8", osCodePageUtf8},
    {"SHIFTJIS", osCodePageShiftJis}, {"SJIS", osCodePageShiftJis},
    {"CP932", osCodePageShiftJis},
    {"GBK", osCodePageGbk},           {"GB18030", osCodePageGbk},
    {"GB2312", osCodePageGbk},        {"CP936", osCodePageGbk},
    {"EUCCN", osCodePageGbk},
    {"BIG5", osCodePageBig5},         {"BIG5HKSCS", osCodePageBig5},
    {"CP950", osCodePageBig5},
    {"EUCKR", osCodePageEucKr},       {"CP949", osCodePageEucKr},
    {"UHC", osCodePageEucKr},
};

// Copies the codeset part of a locale name ("ja_JP.SJIS@euro" -> "SJIS") into buffer.
void codesetOfLocaleName(const char* name, char* buffer, size_t size) {
  buffer[0] = '\0';
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return;
  size_t length = std::strcspn(dot + 1, "@");
  if (length >= size) length = size - 1;
  std::memcpy(buffer, dot + 1, length);
  buffer[length] = '\0';
}

const char* environmentLocaleName() {
  // The first non-empty variable wins, so LC_ALL outranks LC_CTYPE and LANG; an empty one counts
  // as unset.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return nullptr;
}

}  // namespace

OsCodePage osCodePageFromCodeset(const char* codeset) {
  if (codeset == nullptr) return osCodePageSingleByte;
  char normalized[32];
  size_t length = 0;
  // Separators are dropped and ASCII letters raised, so "Shift-JIS" and "shift_jis" both become
  // "SHIFTJIS".
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c == '-' || *c == '_' || *c == '.') continue;
    if (length + 1 == sizeof normalized) return osCodePageSingleByte;  // no such name
    char upper = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    normalized[length++] = upper;
  }
  normalized[length] = '\0';
  for (const CodesetName& entry : kCodesets) {
    if (std::strcmp(entry.normalized, normalized) == 0) return entry.codePage;
  }
  return osCodePageSingleByte;
}

OsCodePage osCodePageFromEnvironment() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale != static_cast<locale_t>(0)) {
    // The codeset string belongs to the locale object, so it is mapped before freelocale.
    OsCodePage codePage = osCodePageFromCodeset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return codePage;
  }
  const char* name = environmentLocaleName();
  if (name == nullptr) return osCodePageSingleByte;
  char codeset[64];
  codesetOfLocaleName(name, codeset, sizeof codeset);
  return osCodePageFromCodeset(codeset);
}

