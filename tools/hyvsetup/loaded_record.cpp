// Loading a record without writing (see loaded_record.h).
#include "loaded_record.h"

#include "attribute_list.h"
#include "kqutl16/ram.h"
#include "winui/windows.h"

LoadedRecord::LoadedRecord(uint16_t request, const std::string& driver, const std::string& dsn,
                           const std::vector<std::string>& pairs)
    : driver_(driver) {
  size_t size = 0;
  attributes_ = buildAttributeList(dsn, pairs, &size);
  if (!attributes_) return;
  // The desktop window makes config() load the record and hand it to a sheet instead of
  // writing it; config() drops the window again, and no sheet is opened.
  record_.emplace(GetDesktopWindow(), request, driver_.c_str(), attributes_, setupInfoTable, setupInfoCount);
  uint16_t showDialog = 0;
  ok_ = record_->config(&showDialog) != 0 && showDialog == 1;
}

LoadedRecord::~LoadedRecord() {
  record_.reset();
  ramFree(attributes_);
}
