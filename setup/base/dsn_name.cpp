/*
 * Decides whether a data-source name is acceptable and builds the messages that refuse one. The
 * two checks are separate: a reserved name such as "ODBC" passes the character rules, so callers
 * ask both.
 */
#include "base/dsn_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// A macro, so that the sheet's message can join it to its opening words as one literal.
#define HYV_DSN_NAME_RULES                                                                   \
  "has 1 to 32 bytes, does not begin or end with a blank, and cannot contain control "      \
  "characters or any of the following characters:  [ ] { } ( ) ? * = ! @ , ; \\"

const char dsnNameRules[] = HYV_DSN_NAME_RULES;
const char dsnNameInvalidMessage[] = "Invalid data source name.  A name " HYV_DSN_NAME_RULES;

bool dsnNameIsSafe(const char* name) {
  size_t n = std::strlen(name);
  if (n == 0 || n > dsnNameMaxLength) return false;
  if (std::isspace(static_cast<unsigned char>(name[0])) ||
      std::isspace(static_cast<unsigned char>(name[n - 1])))
    return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Bytes from 0x80 up pass, which lets UTF-8 letters through. The loop stops before the
    // terminator, which strchr would otherwise find.
    if (c < 0x20 || c == 0x7F || std::strchr("[]{}()?*=!@,;\\", c)) return false;
  }
  return true;
}

void formatDsnNameError(const char* name, char* out, size_t size) {
  // 40 bytes and the terminator. A longer name leaves name[n] nonzero after the loop, which adds
  // the "..." below.
  char shown[41];
  size_t n = 0;
  for (; name[n] && n + 1 < sizeof shown; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    shown[n] = (c < 0x20 || c == 0x7F) ? '?' : name[n];
  }
  shown[n] = '\0';
  std::snprintf(out, size, "Invalid data source name \"%s%s\": the name %s", shown,
                name[n] ? "..." : "", dsnNameRules);
}

bool dsnNameIsReserved(const char* name) {
  static const char* const reserved[] = {"ODBC", "ODBC Data Sources", "ODBC Drivers", "ODBC Translators",
                                         "Default"};
  for (const char* r : reserved)
    if (strcasecmp(name, r) == 0) return true;
  return false;
}

void formatReservedNameError(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "The name \"%.40s\" is reserved for the installer's own sections and cannot name a data source",
                name);
}
