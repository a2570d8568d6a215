// A data source's settings loaded as the setup library loads them for a request, without
// writing anything (hyvsetup/record_load.h): the values of the attribute list, else of
// the data source's section, else the table's defaults.
//
// The section is that of the file of the installer's current configuration mode
// (data_sources.h: useScope), read without the profile's lock, so that a user who may
// read the file but not write it can load it, and a writer holding the lock does not
// hold up a read. The object owns what the library loaded (released with it); it lives
// on the caller's stack on the main thread.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hyvsetup/record_load.h"

class LoadedRecord {
 public:
  // request: 1 (add) or 2 (configure); pairs are KEY=VALUE texts. known, when given,
  // is dsn's section as already read (key and value in file order, first of repeated
  // keys only), so that a caller that holds it does not have the file read again;
  // null: the library reads the section from the profile.
  using Entries = std::vector<std::pair<std::string, std::string>>;
  LoadedRecord(uint16_t request, const std::string& dsn, const std::vector<std::string>& pairs,
               const Entries* known = nullptr);
  ~LoadedRecord();
  LoadedRecord(const LoadedRecord&) = delete;
  LoadedRecord& operator=(const LoadedRecord&) = delete;

  // False when the record could not be loaded (out of memory).
  bool ok() const { return ok_; }
  // One value and stored value per row of setupInfoTable, in its order.
  HyvLoadedDataSource& rows() { return rows_; }

  // The connection string the sheet's Test Connect builds from the values for driver;
  // false when out of memory.
  bool connectionString(const std::string& driver, std::string* text) const;

 private:
  HyvLoadedDataSource rows_{};
  bool ok_ = false;
};
