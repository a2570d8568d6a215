// The mapping from a locale's codeset name to the layer's code page, and the reading of
// the environment's locale (code_page.h).
#include "code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Finds the layer's code page for a locale by comparing a normalized codeset name with a fixed
// table. The environment reading asks the C library for the codeset first; when the locale cannot
// be loaded, it cuts the codeset out of the locale's name instead. Both ways end in the same
// lookup, and a name that the table lacks counts as single-byte.
struct CodesetName {
  const char* normalized;  // upper case, without '-', '_' and '.'
  WinuiCodePage codePage;
};

// Compared with strcmp after normalization, so an entry with a lower-case letter or a '-' could
// never match.
const CodesetName kCodesets[] = {
    {"UTF8", winuiCodePageUtf8},
    {"SHIFTJIS", winuiCodePageShiftJis}, {"SJIS", winuiCodePageShiftJis},
    {"CP932", winuiCodePageShiftJis},
    {"GBK", winuiCodePageGbk},           {"GB18030", winuiCodePageGbk},
    {"GB2312", winuiCodePageGbk},        {"CP936", winuiCodePageGbk},
    {"EUCCN", winuiCodePageGbk},
    {"BIG5", winuiCodePageBig5},         {"BIG5HKSCS", winuiCodePageBig5},
    {"CP950", winuiCodePageBig5},
    {"EUCKR", winuiCodePageEucKr},       {"CP949", winuiCodePageEucKr},
    {"UHC", winuiCodePageEucKr},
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
  // The order is the precedence of the variables; an empty one counts as unset and lets the next
  // decide.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return nullptr;
}

}  // namespace

WinuiCodePage winuiCodePageFromCodeset(const char* codeset) {
  if (codeset == nullptr) return winuiCodePageSingleByte;
  char normalized[32];
  size_t length = 0;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c == '-' || *c == '_' || *c == '.') continue;
    // One byte stays free for the NUL, so names of up to 31 kept characters fit: "euc-kr" becomes
    // "EUCKR".
    if (length + 1 == sizeof normalized) return winuiCodePageSingleByte;  // no such name
    char upper = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    normalized[length++] = upper;
  }
  normalized[length] = '\0';
  for (const CodesetName& entry : kCodesets) {
    if (std::strcmp(entry.normalized, normalized) == 0) return entry.codePage;
  }
  return winuiCodePageSingleByte;
}

WinuiCodePage winuiCodePageFromEnvironment() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale != static_cast<locale_t>(0)) {
    // The codeset string belongs to the locale object, so it is mapped before freelocale.
    WinuiCodePage codePage = winuiCodePageFromCodeset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return codePage;
  }
  const char* name = environmentLocaleName();
  if (name == nullptr) return winuiCodePageSingleByte;
  char codeset[64];
  codesetOfLocaleName(name, codeset, sizeof codeset);
  return winuiCodePageFromCodeset(codeset);
}

