// Checks of setting values against the attribute table (see setting_rules.h).
#include "base/setting_rules.h"

#include <cstdio>
#include <cstring>

#include "kqutl16/text.h"

namespace {

// Takes lengths because a is a slice of a choice list without a terminator. Only ASCII letters are
// folded, whatever the locale; other bytes must match exactly.
bool equalsCi(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The choice of a comma-separated list that equals value without regard to case.
bool findChoice(const char* choices, const char* value, const char** start, size_t* length) {
  const size_t valueLength = std::strlen(value);
  // Null or empty choices match nothing, and a trailing comma ends the loop because at then points
  // to the terminator.
  for (const char* at = choices; at && *at;) {
    const char* comma = std::strchr(at, ',');
    const size_t n = comma ? static_cast<size_t>(comma - at) : std::strlen(at);
    // Whole elements are compared, never prefixes: for "TCP/IP,APPC" the value "TCP" fails on its
    // length, and so does the full list given as a value.
    if (equalsCi(at, n, value, valueLength)) {
      *start = at;
      *length = n;
      return true;
    }
    if (!comma) break;
    at = comma + 1;
  }
  return false;
}

// The value quoted for a message: at most 40 bytes, control characters as '?'.
void quoteValue(const char* value, char* out, size_t size) {
  size_t n = 0;
  // The test n + 1 < size keeps a byte for the terminator. Bytes from 0x80 up pass unchanged, so a
  // multi-byte character may be split at the 40th byte.
  for (const char* p = value; *p && n + 1 < size && n < 40; ++p, ++n) {
    unsigned char c = static_cast<unsigned char>(*p);
    out[n] = (c < 0x20 || c == 0x7F) ? '?' : *p;
  }
  out[n] = '\0';
}

// "A, B, C" from "A,B,C".
void listChoices(const char* choices, char* out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  // A comma writes two bytes, so the loop asks for room for both and the terminator: it enters
  // with n at most size - 3 and leaves with n at most size - 1.
  for (const char* p = choices ? choices : ""; *p && n + 2 < size; ++p) {
    if (*p == ',') {
      out[n++] = ',';
      out[n++] = ' ';
    } else {
      out[n++] = *p;
    }
  }
  out[n < size ? n : size - 1] = '\0';
}

}  // namespace

// Matches by keyword and not by address, which is what lets a copied row find its rule. The scan
// covers settingRules up to setupInfoCount, so both tables must have the same length.
const SettingRule* settingRuleOf(const SetupInfo& row) {
  if (!row.keyword) return nullptr;
  for (uint16_t i = 0; i < setupInfoCount; ++i)
    if (strCompareCi(settingRules[i].keyword, row.keyword) == 0) return &settingRules[i];
  return nullptr;
}

const char* settingPageName(uint8_t page) {
  switch (page) {
    case pageGeneral:
      return "General";
    case pageAdvanced:
      return "Advanced";
    case pageBind:
      return "Bind";
    default:
      return "";
  }
}

// The order of the tests decides which problem is reported when several apply: line break, length,
// emptiness, then the row's kind. "TCP/IP\n" for a list row is thus a line break and not an
// unknown choice.
SettingProblem checkSettingValue(const SetupInfo& row, const char* value, const char** spelling,
                                 size_t* spellingLength) {
  // The value itself is the spelling until findChoice replaces it, and findChoice writes only on a
  // match. A refused value therefore comes back as its own spelling.
  const char* start = value;
  size_t length = std::strlen(value);
  SettingProblem problem = SettingProblem::none;
  const SettingRule* rule = settingRuleOf(row);
  // A row without a rule can still be a list or a check through its control type; otherwise it is
  // free text.
  const bool isNumber = rule && rule->maximum > 0;
  const bool isList = row.controlType == ctlComboList;
  const bool isCheck = row.controlType == ctlCheck;
  if (std::strpbrk(value, "\r\n") != nullptr) {
    problem = SettingProblem::lineBreak;
  } else if (length > settingMaxValueLength) {
    problem = SettingProblem::tooLong;
  } else if ((isNumber || isList || isCheck) && length == 0) {
    problem = SettingProblem::empty;
  } else if (isList) {
    if (!findChoice(row.choices, value, &start, &length)) problem = SettingProblem::notAChoice;
  } else if (isCheck) {
    // Compared as text, so "01" or "1 " is refused.
    if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) problem = SettingProblem::notACheck;
  } else if (isNumber) {
    uint64_t number = 0;
    // Digits stop being added once number is above the maximum, but the scan goes on, so "99999x"
    // is still not a number rather than out of range. The sum cannot overflow: a 32-bit maximum
    // times 10 plus 9 fits in 64 bits.
    for (const char* p = value; *p && problem == SettingProblem::none; ++p) {
      if (*p < '0' || *p > '9') problem = SettingProblem::notANumber;
      else if (number <= rule->maximum) number = number * 10 + static_cast<uint64_t>(*p - '0');
    }
    // The bounds belong to the range, and leading zeros do not count: "0080" is judged as 80.
    if (problem == SettingProblem::none && (number < rule->minimum || number > rule->maximum))
      problem = SettingProblem::outOfRange;
  }
  if (spelling) *spelling = start;
  if (spellingLength) *spellingLength = length;
  return problem;
}

// Tests the kinds in the same order as checkSettingValue, so that the text describes the rule the
// check applies.
void describeSettingChoices(const SetupInfo& row, char* out, size_t size) {
  const SettingRule* rule = settingRuleOf(row);
  if (row.controlType == ctlComboList) {
    listChoices(row.choices, out, size);
  } else if (row.controlType == ctlCheck) {
    std::snprintf(out, size, "0 or 1");
  } else if (rule && rule->maximum > 0) {
    std::snprintf(out, size, "%u to %u", static_cast<unsigned>(rule->minimum),
                  static_cast<unsigned>(rule->maximum));
  } else {
    out[0] = '\0';
  }
}

void describeSettingProblem(const SetupInfo& row, const char* value, SettingProblem problem,
                            char* out, size_t size) {
  // Room for the 40 bytes quoteValue keeps and the terminator. Both buffers are filled before the
  // switch, although some messages use neither.
  char quoted[48];
  char accepted[160];
  quoteValue(value, quoted, sizeof quoted);
  describeSettingChoices(row, accepted, sizeof accepted);
  switch (problem) {
    case SettingProblem::none:
      std::snprintf(out, size, "%s: '%s' is accepted", row.keyword, quoted);
      break;
    case SettingProblem::lineBreak:
      std::snprintf(out, size, "%s: a value cannot hold a line break", row.keyword);
      break;
    case SettingProblem::tooLong:
      // Reports the length of the value itself, not of its shortened quotation.
      std::snprintf(out, size, "%s: a value cannot be longer than %zu bytes (this one has %zu)", row.keyword,
                    settingMaxValueLength, std::strlen(value));
      break;
    case SettingProblem::empty:
      std::snprintf(out, size, "%s: a value is needed (%s)", row.keyword, accepted);
      break;
    case SettingProblem::notAChoice:
      std::snprintf(out, size, "%s: '%s' is not one of %s", row.keyword, quoted, accepted);
      break;
    case SettingProblem::notACheck:
      std::snprintf(out, size, "%s: '%s' is neither 0 nor 1", row.keyword, quoted);
      break;
    // Both problems share one text, because the accepted range answers either: "-1" and "65536"
    // for TcpPort each read "is not a number from 1 to 65535".
    case SettingProblem::notANumber:
    case SettingProblem::outOfRange:
      std::snprintf(out, size, "%s: '%s' is not a number from %s", row.keyword, quoted, accepted);
      break;
  }
}
