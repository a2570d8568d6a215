// Loading a record without writing (see loaded_record.h).
#include "loaded_record.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "attribute_list.h"
#include "data_sources.h"
#include "kqutl16/text.h"
#include "kqutl16/ram.h"
#include "setting_arguments.h"
#include "winui/windows.h"

namespace {

// One profile value as the setup library reads it: 255 bytes and the terminator.
constexpr int kProfileValueSize = 256;

// Replaces *slot (owned through the allocator) with a copy of text; false when out of memory.
bool replaceText(char** slot, const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (!copy) return false;
  std::memcpy(copy, text, length + 1);
  ramFree(*slot);
  *slot = copy;
  return true;
}

bool givenByPairs(const SetupInfo& row, const std::vector<std::string>& pairs) {
  for (const auto& pair : pairs) {
    const SetupInfo* given = findSettingRow(pair.substr(0, pair.find('=')));
    if (given && std::strcmp(given->keyword, row.keyword) == 0) return true;
  }
  return false;
}

// The value of key among entries (keys without regard to case), or "".
std::string storedValue(const LoadedRecord::Entries& entries, const char* key) {
  for (const auto& [stored, value] : entries)
    if (strcasecmp(stored.c_str(), key) == 0) return value;
  return "";
}

}  // namespace

LoadedRecord::LoadedRecord(uint16_t request, const std::string& driver, const std::string& dsn,
                           const std::vector<std::string>& pairs, const Entries* known)
    : driver_(driver) {
  size_t size = 0;
  // Under an empty name config() takes the values of the pairs and the defaults, and
  // neither locks nor reads the profile (it would take the exclusive lock that a write
  // takes, and a user who may read the file but not write it could not show it).
  attributes_ = buildAttributeList("", pairs, &size);
  if (!attributes_) return;
  // The desktop window makes config() load the record and hand it to a sheet instead of
  // writing it; config() drops the window again, and no sheet is opened.
  record_.emplace(GetDesktopWindow(), request, driver_.c_str(), attributes_, setupInfoTable, setupInfoCount);
  uint16_t showDialog = 0;
  if (record_->config(&showDialog) == 0 || showDialog != 1) return;
  DSNInfoStruct& record = *record_;
  if (!replaceText(&record.givenDsn, dsn.c_str()) || !replaceText(&record.dsnName, dsn.c_str())) return;
  // The rows the pairs do not give: the section's entry, else the default, cut as the
  // library's profile reader cuts them; read from the tool's snapshot of the profile
  // store's parse (without the lock: a commit replaces the file whole, so the snapshot
  // holds the old file or the new one), so that the file is parsed once, not per row.
  // A row the section holds is marked as stored, as the library marks it: unchanged, it
  // keeps its entry as it stands.
  std::vector<std::string> keys;
  if (known) {
    for (const auto& entry : *known) keys.push_back(entry.first);
  } else if (!dsn.empty()) {
    keys = sectionKeys(dsn, "ODBC.INI");
  }
  for (uint16_t i = 0; i < record.infoCount && !dsn.empty(); ++i) {
    const SetupInfo& row = record.setupInfo[i];
    if (givenByPairs(row, pairs)) continue;
    const std::string entry = known ? storedValue(*known, row.keyword) : profileValue(dsn, row.keyword, "ODBC.INI");
    char value[kProfileValueSize];
    strCopy(value, sizeof value, entry.empty() ? row.defaultValue : entry.c_str());
    if (!replaceText(&record.values[i], value)) return;
    const bool held = std::any_of(keys.begin(), keys.end(),
                                  [&](const std::string& key) { return strcasecmp(key.c_str(), row.keyword) == 0; });
    if (held && record.storedValues && !replaceText(&record.storedValues[i], value)) return;
  }
  ok_ = true;
}

LoadedRecord::~LoadedRecord() {
  record_.reset();
  ramFree(attributes_);
}
