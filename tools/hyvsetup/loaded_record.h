// A data source's record loaded as the setup library loads it for its sheet, without
// writing anything: the values of the attribute list, else of the data source's section,
// else the table's defaults (DSNInfoStruct::config with a window, which leaves the
// writing to the sheet that is never opened).
//
// The record is loaded from the file of the installer's current configuration mode
// (data_sources.h: useScope), read without the profile's lock, so that a user who may
// read the file but not write it can load it, and a writer holding the lock does not
// hold up a read. The object owns the attribute list and the record; it lives on the
// caller's stack on the main thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hyvsetup/dsn_info.h"

class LoadedRecord {
 public:
  // request: 1 (add) or 2 (configure); pairs are KEY=VALUE texts. known, when given,
  // is dsn's section as already read (key and value in file order, first of repeated
  // keys only), so that a caller that holds it does not have every row looked up again;
  // null: the rows are read from the profile.
  using Entries = std::vector<std::pair<std::string, std::string>>;
  LoadedRecord(uint16_t request, const std::string& driver, const std::string& dsn,
               const std::vector<std::string>& pairs, const Entries* known = nullptr);
  ~LoadedRecord();
  LoadedRecord(const LoadedRecord&) = delete;
  LoadedRecord& operator=(const LoadedRecord&) = delete;

  // False when the record could not be loaded (out of memory).
  bool ok() const { return ok_; }
  DSNInfoStruct& record() { return *record_; }

 private:
  std::string driver_;
  char* attributes_ = nullptr;
  std::optional<DSNInfoStruct> record_;
  bool ok_ = false;
};
