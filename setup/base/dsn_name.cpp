#include "base/dsn_name.h"

#include <cctype>
#include <cstring>
#include <strings.h>

bool dsnNameIsSafe(const char* name) {
  size_t n = std::strlen(name);
  if (n == 0) return false;
  if (std::isspace(static_cast<unsigned char>(name[0])) ||
      std::isspace(static_cast<unsigned char>(name[n - 1])))
    return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}


bool dsnNameIsReserved(const char* name) {
  static const char* const reserved[] = {"ODBC", "ODBC Data Sources", "ODBC Drivers", "ODBC Translators",
                                         "Default"};
  for (const char* r : reserved)
    if (strcasecmp(name, r) == 0) return true;
  return false;
}
