// What a value of each row of the attribute table may be, and on which page of the
// sheet the row is edited: the metadata kept beside setupInfoTable.
//
// A list row (ctlComboList) takes one of its choices, a check row (ctlCheck) "0" or
// "1", and a row with a range (maximum above 0) a number made of digits only within
// [minimum, maximum]; every other row takes free text. No value of any row may hold a
// line break or more than settingMaxValueLength bytes: the profile cannot store it
// (the writing code refuses such a value as well). The command-line tool refuses a value before anything is
// written and the sheet's pages refuse a typed value, both through checkSettingValue,
// so the table and these rules are the one place that says what is accepted.
//
// Constant data and functions without state: any thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hyvsetup/setup_info.h"

// The sheet's pages, numbered as the sheet shows them.
enum : uint8_t { pageGeneral = 1, pageAdvanced = 2, pageBind = 3 };

// The longest value the profile reads back whole.
inline constexpr size_t settingMaxValueLength = 255;

struct SettingRule {
  const char* keyword;  // the row's keyword; settingRules[i] belongs to setupInfoTable[i]
  uint8_t page;         // the page whose template holds the row's control
  uint32_t minimum;     // numbers: the smallest value accepted
  uint32_t maximum;     // numbers: the largest value accepted; 0 for rows that are no number
};

// setupInfoCount rules, in the order of setupInfoTable.
extern const SettingRule settingRules[];

// The rule of a row of setupInfoTable (or of a copy with the same keyword), or null
// for rows that have none (the translator's appended rows).
const SettingRule* settingRuleOf(const SetupInfo& row);

// The page's title as the sheet shows it ("General", ...); "" for 0.
const char* settingPageName(uint8_t page);

enum class SettingProblem {
  none,
  lineBreak,    // a carriage return or a line feed
  tooLong,      // more than settingMaxValueLength bytes
  empty,        // a list, check or number row given the empty text
  notAChoice,   // not one of the list's choices
  notACheck,    // a check row given something else than 0 or 1
  notANumber,   // a number row given something else than digits
  outOfRange,   // digits outside [minimum, maximum]
};

// Checks value (NUL-terminated) for row. A list value matches a choice without regard
// to case; *spelling (when not null) then receives the start of the choice as the table
// spells it (in row.choices) and *spellingLength its length, so that the caller can
// store the table's spelling. For other rows *spelling is set to value itself.
SettingProblem checkSettingValue(const SetupInfo& row, const char* value,
                                 const char** spelling = nullptr, size_t* spellingLength = nullptr);

// One line, without the newline, that names the row and says what it accepts, e.g.
// "TcpPort: '-1' is not a number from 1 to 65535". Bounded by size (at least 1). The
// value is quoted with control characters shown as '?'.
void describeSettingProblem(const SetupInfo& row, const char* value, SettingProblem problem,
                            char* out, size_t size);

// What a row accepts, for listings: "TCP/IP, APPC", "0 or 1", "1 to 65535", or "" for
// free text. Bounded by size (at least 1).
void describeSettingChoices(const SetupInfo& row, char* out, size_t size);

