// Value rules of the bind requests.
#include "bind_values.h"

#include <cstring>
#include <initializer_list>

#include "standins/standin_results.h"

namespace {

// Spelled out as ranges so that the result does not depend on the locale, as isalnum would.
bool isNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@' || c == '#' || c == '$';
}

bool isName(std::string_view value, size_t maxLength) {
  if (value.empty() || value.size() > maxLength) return false;
  for (char c : value)
    if (!isNameByte(c)) return false;
  return true;
}

// Compares whole words with case, so "commit" does not match "COMMIT".
bool isOneOf(std::string_view value, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (value == word) return true;
  return false;
}

// The limit of three digits keeps the sum at 999 or less, so it cannot overflow. "32" becomes 3,
// then 3 * 10 + 2 = 32; "007" passes as 7, while "000" fails the lower bound.
bool isSectionCount(std::string_view value) {
  if (value.empty() || value.size() > 3) return false;
  int number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 999;
}

// A token of at most 71 bytes for a value (a longer value is cut in the token only).
struct Token {
  char text[72];
};
// The array starts zeroed and at most 71 bytes are copied, so the text is terminated even when a
// long value is cut.
Token token(std::string_view value) {
  Token t{};
  std::string_view cut = value.substr(0, sizeof t.text - 1);
  std::memcpy(t.text, cut.data(), cut.size());
  return t;
}

// Passes the value first and the option second, whereas mismatch starts with the option; the order
// has to suit the message format of each code. The temporary token lives until the refuse
// statement ends.
bool invalid(Refusal& refusal, std::string_view value, const char* option) {
  refuse(refusal, hyvMfValueInvalid, token(value).text, option);
  return false;
}

bool mismatch(Refusal& refusal, const char* option, std::string_view value, const char* other,
              std::string_view otherValue) {
  refuse(refusal, hyvMfValueMismatch, option, token(value).text, other,
         token(otherValue).text);
  return false;
}

}  // namespace

// Checks follow the order of the options in the line, so with several bad values the earliest one
// is reported.
bool checkDefaultValues(const BindCommand& c, Refusal& refusal) {
  if (!isName(c.location, 128)) return invalid(refusal, c.location, "/l");
  if (!isOneOf(c.resourceRelease, {"COMMIT", "DEALLOCATION"}))
    return invalid(refusal, c.resourceRelease, "/resourcerelease");
  // An absent owner is an empty view, which isName would refuse, so the flag is tested first.
  if (c.hasPackageOwner && !isName(c.packageOwner, 128))
    return invalid(refusal, c.packageOwner, "/packageowner");
  if (!isOneOf(c.stringDelimiter, {"SINGLE_QUOTE", "DOUBLE_QUOTE"}))
    return invalid(refusal, c.stringDelimiter, "/stringdelimiter");
  if (!isOneOf(c.decimalDelimiter, {"COMMA", "PERIOD"}))
    return invalid(refusal, c.decimalDelimiter, "/decimaldelimiter");
  if (!isOneOf(c.decimalPrecision, {"15", "31"}))
    return invalid(refusal, c.decimalPrecision, "/decimalprecision");
  if (!isName(c.collection, 128)) return invalid(refusal, c.collection, "/collection");
  if (!isName(c.package, 8)) return invalid(refusal, c.package, "/package");
  // Equality is enough for /d, because /package has just passed the name rule.
  if (c.packageAgain != c.package) return mismatch(refusal, "/d", c.packageAgain, "/package", c.package);
  if (!isOneOf(c.isolationLevel,
               {"CURSOR_STABILITY", "REPEATABLE_READ", "CHANGE", "ALL", "NO_COMMIT"}))
    return invalid(refusal, c.isolationLevel, "/isolationlevel");
  if (!isSectionCount(c.dynamicSections))
    return invalid(refusal, c.dynamicSections, "/dynamicsections");
  if (!isOneOf(c.defaultChar, {"SYSTEM_DEFAULT", "SBCS", "MBCS", "DBCS"}))
    return invalid(refusal, c.defaultChar, "/defaultchar");
  return true;
}

// package and location are only compared with the DEFAULT request, so their name rules hold here
// only if defaults has passed checkDefaultValues.
bool checkBindValues(const BindCommand& c, const BindCommand& defaults, Refusal& refusal) {
  if (!isOneOf(c.action, {"ADD", "REPLACE"})) return invalid(refusal, c.action, "/action");
  if (c.package != defaults.package)
    return mismatch(refusal, "/d", c.package, "DEFAULT /package", defaults.package);
  if (c.location != defaults.location)
    return mismatch(refusal, "/l", c.location, "DEFAULT /l", defaults.location);
  // Without the flag test, a BIND request that leaves out the optional grant would be refused for
  // an empty name.
  if (c.hasGrantExecute && !isName(c.grantAuthid, 128))
    return invalid(refusal, c.grantAuthid, "/grantexecute");
  return true;
}

// The package is the only value a CLEAN line carries, so there is no location to compare.
bool checkCleanValues(const BindCommand& c, const BindCommand& defaults, Refusal& refusal) {
  if (c.package != defaults.package)
    return mismatch(refusal, "/d", c.package, "DEFAULT /package", defaults.package);
  return true;
}
