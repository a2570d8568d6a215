// Construction, destruction and the two exported accessors of the record.
#include "hyvsetup/dsn_info.h"

#include <cstring>

#include "base/dsn_write.h"
#include "kqutl16/errors.h"
#include "kqutl16/mds.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"

// Nothing is allocated or copied here. The driver, attribute list and table pointers stay the
// caller's and must outlive the record; with flags at 0 the destructor frees none of them.
DSNInfoStruct::DSNInfoStruct(HWND parent, uint16_t requestCode, const char* driver,
                             const char* attributeList, const SetupInfo* table, uint16_t count)
    : hwndParent(parent),
      request(requestCode),
      driverName(driver),
      attributes(attributeList),
      setupInfo(table),
      infoCount(count),
      values(nullptr),
      storedValues(nullptr),
      givenDsn(nullptr),
      dsnName(nullptr),
      sheetState(nullptr),
      loadAccess(nullptr),
      errorList(nullptr),
      flags(0) {}

static void freeText(const char* text) {
  if (text) ramFree(const_cast<char*>(text));
}

// Works for a record at whatever stage config stopped, since each release depends on a pointer or
// an ownership flag. The written-name node goes too: it is found by the record's address, which a
// later record could reuse.
DSNInfoStruct::~DSNInfoStruct() {
  dsnForgetWrittenName(this);
  profileAccessClose(loadAccess);
  freeText(givenDsn);
  freeText(dsnName);
  if (storedValues) {
    for (uint16_t i = 0; i < infoCount; ++i) freeText(storedValues[i]);
    ramFree(storedValues);
  }
  if (values) {
    for (uint16_t i = 0; i < infoCount; ++i) freeText(values[i]);
    ramFree(values);
  }
  if ((flags & dsnOwnsTable) && setupInfo) {
    for (uint16_t i = 0; i < infoCount; ++i) {
      freeText(setupInfo[i].keyword);
      freeText(setupInfo[i].shortKeyword);
      freeText(setupInfo[i].choices);
      freeText(setupInfo[i].defaultValue);
    }
    ramFree(const_cast<SetupInfo*>(setupInfo));
  }
  if ((flags & dsnOwnsAttributes) && attributes) freeText(attributes);
  if ((flags & dsnOwnsErrorList) && errorList) {
    // config registered this list with WvErrorKeeper, so it is given up there before the delete.
    errorList->deleteContents();
    WvErrorKeeper::giveUpErrorList(errorList);
    delete errorList;
  }
  // Released last because config sets it up first; the flag is set only when that succeeded.
  if (flags & dsnOwnsTaskState) mdsPerTaskTerm();
}

// Returns the first row with the id, or -1. Both sides are compared as 16-bit values.
static int findRow(const DSNInfoStruct* record, uint16_t controlId) {
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (static_cast<uint16_t>(record->setupInfo[i].controlId) == controlId) return i;
  return -1;
}

// Null means either no such row or a row without a value. The text still belongs to the record and
// lasts until the row is set again.
const char* BaseGetInfoValue(DSNInfoStruct* record, uint16_t controlId) {
  int row = findRow(record, controlId);
  if (row < 0 || !record->values) return nullptr;
  return record->values[row];
}

// Null text is stored as an empty string. The old value is freed before the copy is made, so a
// failed allocation returns 1 and leaves the row without a value.
WvStatus BaseSetInfoValue(DSNInfoStruct* record, uint16_t controlId, const char* text) {
  int row = findRow(record, controlId);
  if (row < 0 || !record->values) return 1;
  freeText(record->values[row]);
  record->values[row] = nullptr;
  if (!text) text = "";
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (!copy) return 1;
  std::memcpy(copy, text, length + 1);
  record->values[row] = copy;
  return 0;
}
