// Checks the KEY=VALUE arguments of add, configure and edit against the attribute table
// before anything is written, and turns them into the pairs handed to the setup library.
//
// A KEY is a row's long or short keyword in any case (as the setup library compares
// them); an unknown one is refused with the nearest known keyword, a row given twice
// (say SRVR= and ServerName=) is refused, and each value must pass the row's check
// (base/setting_rules.h). Each value is handed on in the form it reads back as: a list
// row's choice in the table's spelling, a number without leading zeros; a value that
// begins or ends with a blank is refused, because the installer trims it when it reads
// it back.
// The attribute list the library receives may hold at most maxAttributeBytes before its
// closing NUL: the library reads no further, so a longer list would lose its tail
// without a word.
//
// No state; any thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "hyvsetup/setting_table.h"
#include "hyvsetup/setup_info.h"

// The bytes of an attribute list that the setup library reads: every element with its
// NUL, not counting the list's closing NUL.
inline constexpr size_t maxAttributeBytes = HYV_MAX_ATTRIBUTE_BYTES;

// The index of a row of setupInfoTable, by which the library's exports name it.
inline uint16_t settingIndex(const SetupInfo& row) { return static_cast<uint16_t>(&row - setupInfoTable); }
// What the library says of a row: its page, kind, choices or range, numeric cut.
HyvSettingInfo settingInfo(const SetupInfo& row);

// The row whose long or short keyword equals key (any case), or null.
const SetupInfo* findSettingRow(const std::string& key);

// The known keyword nearest to key, when it is near enough to be a typing slip; null
// otherwise. *row receives its row.
const char* nearestSettingKeyword(const std::string& key, const SetupInfo** row);

// Checks pairs (each "KEY=VALUE"). True with *checked holding the pairs to hand on;
// false with one line (without the "hyvsetup: " prefix and the newline) in *problem.
bool checkSettingArguments(const std::vector<const char*>& pairs, std::vector<std::string>* checked,
                           std::string* problem);

// The form of an accepted value (see above) in *canonical; false with one line in
// *problem when the value cannot be stored so that it reads back as given.
bool canonicalValue(const SetupInfo& row, const std::string& value, std::string* canonical, std::string* problem);

// One line that says a list of size bytes (both closing NULs included) is too long.
// True when the list fits.
bool attributeListFits(size_t size, std::string* problem);
