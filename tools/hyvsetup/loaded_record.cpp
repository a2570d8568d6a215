// Loading a record without writing, through the setup library (see loaded_record.h).
#include "loaded_record.h"

#include "attribute_list.h"
#include "hyvsetup/connection_string.h"
#include "kqutl16/ram.h"

LoadedRecord::LoadedRecord(uint16_t request, const std::string& dsn, const std::vector<std::string>& pairs,
                           const Entries* known) {
  size_t size = 0;
  char* attributes = buildAttributeList(dsn, pairs, &size);
  if (!attributes) return;
  std::vector<HyvStoredEntry> entries;
  if (known)
    for (const auto& [key, value] : *known) entries.push_back({key.c_str(), value.c_str()});
  // A known section without entries is still the caller's answer: the file is not read.
  static const HyvStoredEntry noEntry{"", ""};
  const HyvStoredEntry* given = !known ? nullptr : entries.empty() ? &noEntry : entries.data();
  ok_ = hyvLoadDataSource(request, attributes, given, entries.size(), &rows_) == hyvLoadDone;
  ramFree(attributes);
}

LoadedRecord::~LoadedRecord() { hyvReleaseLoadedDataSource(&rows_); }

bool LoadedRecord::connectionString(const std::string& driver, std::string* text) const {
  char* built = nullptr;
  if (hyvConnectionString(driver.c_str(), &rows_, &built) != 0) return false;
  *text = built;
  ramFree(built);
  return true;
}
