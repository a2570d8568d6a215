// SetDSNAttributes: writes the record to the profile.
//
// Besides the plain sequence (check the name, rename the section after a change of
// name, register the driver, one entry per row) it guards what the installer does not:
// - the driver description, the name and every value are checked before anything is
//   touched, because a line break would write lines of the sender's choosing into the
//   file, a value longer than 255 bytes cannot be read back whole, a name with
//   surrounding blanks or control characters makes the installer add a new section on
//   every write, and a reserved name would overwrite the installer's own sections;
// - the request reads and writes under one exclusive profile lock and commits once
//   (the profile store), so that concurrent writers lose nothing, a failure leaves the
//   file as it was, and the section keeps its place, its comments and the entries the
//   table does not write (translator entries, other programs' keys);
// - under an installer whose file cannot be resolved, the installer's own sequence runs
//   under the store's lock, and because registering makes the installer drop the whole
//   section, the entries the table does not write are read first and written back.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/numeric_cut.h"
#include "common/installer_error.h"
#include "common/request_outcome.h"
#include "hyvsetup/request_result.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"

namespace {

unsigned long writesStarted = 0;

// The name each live record last wrote its data source under, so that a later rename
// of the same record (a sheet applied under one new name, then saved under another)
// moves that section instead of leaving it behind beside the new one. One node per
// record that has written; the record's destructor drops its node. Nodes and names come
// from ramAlloc; used on the thread that runs the requests.
struct WrittenName {
  const DSNInfoStruct* record;
  char* name;
  WrittenName* next;
};
WrittenName* writtenNames = nullptr;

WrittenName** findWritten(const DSNInfoStruct* record) {
  WrittenName** link = &writtenNames;
  while (*link && (*link)->record != record) link = &(*link)->next;
  return link;
}

// Makes room to remember name as the record's last written one before the write, so
// that running out of memory fails the request before anything is written: the copy of
// the name, and the record's node (made now when it has none). False when out of memory.
bool prepareWritten(const DSNInfoStruct* record, const char* name, char** copy) {
  size_t length = std::strlen(name);
  *copy = static_cast<char*>(ramAlloc(length + 1));
  if (!*copy) return false;
  std::memcpy(*copy, name, length + 1);
  WrittenName** link = findWritten(record);
  if (*link) return true;
  auto* node = static_cast<WrittenName*>(ramAlloc(sizeof(WrittenName)));
  if (!node) {
    ramFree(*copy);
    *copy = nullptr;
    return false;
  }
  *node = WrittenName{record, nullptr, nullptr};
  *link = node;
  return true;
}

// After the write: copy (from prepareWritten) becomes the record's last written name;
// after a failed write it is dropped (the node stays, naming what it named before).
void settleWritten(const DSNInfoStruct* record, char* copy, bool written) {
  WrittenName* node = *findWritten(record);
  if (!written || !node) {
    ramFree(copy);
    return;
  }
  ramFree(node->name);
  node->name = copy;
}

// The section a write of the record replaces: the one it wrote last, else the one the
// attribute string named.
const char* previousName(const DSNInfoStruct* record) {
  WrittenName* node = *findWritten(record);
  return node && node->name ? node->name : record->givenDsn;
}

constexpr size_t kMaxValueLength = 255;
constexpr DWORD kErrorInvalidName = 7;          // ODBC_ERROR_INVALID_NAME (the driver's)
constexpr DWORD kErrorInvalidDsn = 9;           // ODBC_ERROR_INVALID_DSN
constexpr DWORD kErrorInvalidKeywordValue = 8;  // ODBC_ERROR_INVALID_KEYWORD_VALUE
constexpr DWORD kErrorOutOfMemory = 21;         // ODBC_ERROR_OUT_OF_MEM
// iODBC's list of the data sources of a file: "name = driver description".
constexpr const char kDataSourceList[] = "ODBC Data Sources";

void postInvalidName(const char* name) {
  char message[400];
  formatDsnNameError(name, message, sizeof(message));
  postInstallerError(kErrorInvalidDsn, message);
}

// Checks the part of each value that would be written. Returns the first offending
// row, or -1.
int firstBadValue(const DSNInfoStruct* record, const char** reason) {
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const char* value = record->values[i];
    if (!value) continue;
    long cut = rowTakesNumericCut(record->setupInfo[i]) ? numericCutPosition(value) : -1;
    size_t length = cut >= 0 ? static_cast<size_t>(cut) : std::strlen(value);
    if (std::memchr(value, '\n', length) || std::memchr(value, '\r', length)) {
      *reason = "it contains a line break";
      return i;
    }
    if (length > kMaxValueLength) {
      *reason = "it is longer than 255 bytes";
      return i;
    }
  }
  return -1;
}

// The entries of a section that the table does not write, read before the installer
// drops the section. Every key, value and the array come from ramAlloc.
struct CarriedEntries {
  struct Entry {
    char* key;
    char* value;
  };
  Entry* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  ~CarriedEntries() {
    for (size_t i = 0; i < count; ++i) {
      ramFree(items[i].key);
      ramFree(items[i].value);
    }
    ramFree(items);
  }
  bool contains(const char* key) const {
    for (size_t i = 0; i < count; ++i)
      if (strCompareCi(items[i].key, key) == 0) return true;
    return false;
  }
  // Appends copies of key and value; false when out of memory (nothing is added then).
  bool add(const char* key, const char* value) {
    if (count == capacity) {
      void* grown = items;
      size_t more = capacity ? capacity * 2 : 16;
      if (ramResize(&grown, more * sizeof(Entry)) != 0) return false;
      items = static_cast<Entry*>(grown);
      capacity = more;
    }
    char* k = copyText(key);
    char* v = copyText(value);
    if (!k || !v) {
      ramFree(k);
      ramFree(v);
      return false;
    }
    items[count++] = Entry{k, v};
    return true;
  }
  static char* copyText(const char* text) {
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(ramAlloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
  }
};

bool rowWritesKey(const DSNInfoStruct* record, const char* key) {
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (record->values[i] && strCompareCi(record->setupInfo[i].keyword, key) == 0) return true;
  return false;
}

// Reads the keys of section into a growing buffer. Returns false when out of memory.
bool readKeys(const char* section, char** out) {
  for (size_t size = 4096; size <= 1 << 20; size *= 4) {
    char* buffer = static_cast<char*>(ramAllocZ(size));
    if (!buffer) return false;
    int got = installer().SQLGetPrivateProfileString(section, nullptr, "", buffer,
                                                     static_cast<int>(size), "ODBC.INI");
    if (got < 0) got = 0;
    if (static_cast<size_t>(got) < size - 2) {
      buffer[got] = '\0';
      if (got + 1 < static_cast<int>(size)) buffer[got + 1] = '\0';
      *out = buffer;
      return true;
    }
    ramFree(buffer);
  }
  *out = nullptr;
  return true;  // an absurdly long key list: carry nothing rather than a cut one
}

// Adds the entries of section whose keys are neither "Driver" nor written by a row, and
// not carried yet (the first section read wins). Returns false when out of memory.
bool collectEntries(const DSNInfoStruct* record, const char* section, CarriedEntries* carried) {
  if (!section || !*section) return true;
  char* keys = nullptr;
  if (!readKeys(section, &keys)) return false;
  if (!keys) return true;
  bool ok = true;
  for (const char* k = keys; *k && ok; k += std::strlen(k) + 1) {
    if (strCompareCi(k, "Driver") == 0 || rowWritesKey(record, k) || carried->contains(k)) continue;
    char value[1024];  // the installer itself keeps values below about 1000 bytes
    value[0] = '\0';
    installer().SQLGetPrivateProfileString(section, k, "", value, sizeof(value), "ODBC.INI");
    ok = carried->add(k, value);
  }
  ramFree(keys);
  return ok;
}

// The installer's entry-by-entry sequence, for an installer whose file the store cannot
// resolve; the caller holds the store's lock.
unsigned int writeThroughInstaller(DSNInfoStruct* record, const char* from, bool renamed) {
  const char* name = record->dsnName;
  CarriedEntries carried;
  if ((renamed && !collectEntries(record, from, &carried)) ||
      !collectEntries(record, name, &carried)) {
    postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was written");
    return 0;
  }
  // From here on the profile may change, also when a later call fails.
  ++writesStarted;
  if (renamed && !installer().SQLRemoveDSNFromIni(from)) return 0;
  if (!installer().SQLWriteDSNToIni(name, record->driverName)) return 0;
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    char* value = record->values[i];
    if (!value) continue;
    if (!installer().SQLWritePrivateProfileString(name, record->setupInfo[i].keyword, value, "ODBC.INI"))
      return 0;
  }
  for (size_t i = 0; i < carried.count; ++i) {
    if (!installer().SQLWritePrivateProfileString(name, carried.items[i].key, carried.items[i].value, "ODBC.INI"))
      return 0;
  }
  return 1;
}

// The Driver entry as the installer writes it. unixODBC: the driver's description.
// iODBC: the driver's library (from its odbcinst.ini), and the data source listed in
// [ODBC Data Sources] with the description, the list iODBC reads data sources from.
bool stageDriver(DSNInfoStruct* record, ProfileStore* store, const char* from, bool renamed) {
  const char* name = record->dsnName;
  if (installerFamily() != InstallerFamily::iodbc) return profileStoreSet(store, name, "Driver", record->driverName) == 0;
  char library[1024];
  library[0] = '\0';
  installer().SQLGetPrivateProfileString(record->driverName, "Driver", "", library, sizeof(library), "ODBCINST.INI");
  library[sizeof(library) - 1] = '\0';
  // The list first, as iODBC makes it: a new file lists its data sources at the top.
  if (renamed && profileStoreRemoveKey(store, kDataSourceList, from) != 0) return false;
  if (profileStoreSet(store, kDataSourceList, name, record->driverName) != 0) return false;
  return profileStoreSet(store, name, "Driver", library[0] ? library : record->driverName) == 0;
}

// The record's section staged in the store: the section of from renamed in place after a
// change of name (a section of the new name that existed already gives way), then Driver
// and the rows that changed (all rows when the section the record was read from is gone).
bool stageRecord(DSNInfoStruct* record, ProfileStore* store, const char* from, bool renamed, const bool* unchanged) {
  const char* name = record->dsnName;
  const char* readFrom = renamed ? from : name;
  bool allRows = !readFrom || !profileStoreHasSection(store, readFrom);
  if (renamed && profileStoreHasSection(store, from)) {
    if (profileStoreRemoveSection(store, name) != 0 || profileStoreRenameSection(store, from, name) != 0)
      return false;
  } else if (!renamed && from && std::strcmp(name, from) != 0 &&
             profileStoreHasSection(store, name)) {
    // Only the letter case changed: the section keeps its place and takes the new spelling.
    if (profileStoreRenameSection(store, name, name) != 0) return false;
  }
  if (!stageDriver(record, store, from, renamed)) return false;
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const char* value = record->values[i];
    if (value && (allRows || !unchanged[i]) && profileStoreSet(store, name, record->setupInfo[i].keyword, value) != 0)
      return false;
  }
  return true;
}

// Whether row i still holds the value it got from the profile (its stored bytes stay).
bool rowUnchanged(const DSNInfoStruct* record, uint16_t i) {
  return record->storedValues && record->storedValues[i] && record->values[i] &&
         std::strcmp(record->storedValues[i], record->values[i]) == 0;
}

// After a write the profile holds the written values, no longer the stored ones: a later
// write of the same record (Apply Now, then OK) writes those rows again.
void forgetStored(DSNInfoStruct* record, const bool* unchanged) {
  if (!record->storedValues) return;
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    if (unchanged[i]) continue;
    ramFree(record->storedValues[i]);
    record->storedValues[i] = nullptr;
  }
}

}  // namespace

void postStoreError(const ProfileStoreError& error) {
  postInstallerError(error.code ? error.code : kErrorOutOfMemory, error.message);
  // A busy lock and a lock that cannot be had say more than their installer code.
  if (error.code && error.failure == profileFailureLockBusy) noteRequestOutcome(hyvRequestLockBusy);
  if (error.code && error.failure == profileFailureLockUnavailable) noteRequestOutcome(hyvRequestFileError);
}

bool dsnDriverGiven(const DSNInfoStruct* record) {
  if (record->driverName && record->driverName[0] != '\0') return true;
  postInstallerError(kErrorInvalidName, "No driver description was given; nothing was changed");
  return false;
}

bool dsnNameNotReserved(const char* name) {
  if (!dsnNameIsReserved(name)) return true;
  char message[160];
  formatReservedNameError(name, message, sizeof(message));
  postInstallerError(kErrorInvalidDsn, message);
  return false;
}

bool dsnNameAcceptable(const char* name) {
  return name && name[0] != '\0' && dsnNameIsSafe(name) && !dsnNameIsReserved(name) &&
         installer().SQLValidDSN(name);
}

bool dsnNameWritable(const char* name) {
  if (!name || name[0] == '\0') {
    postInstallerError(kErrorInvalidDsn, "No data source name was given");
    return false;
  }
  if (!dsnNameIsSafe(name) || !installer().SQLValidDSN(name)) {
    postInvalidName(name);
    return false;
  }
  return dsnNameNotReserved(name);
}

bool dsnRecordWritable(DSNInfoStruct* record) {
  if (!dsnDriverGiven(record) || !dsnNameWritable(record->dsnName)) return false;
  if (!record->values) return false;
  const char* reason = nullptr;
  int bad = firstBadValue(record, &reason);
  if (bad >= 0) {
    char message[200];
    std::snprintf(message, sizeof(message), "Invalid value for keyword %s: %s; nothing was written",
                  record->setupInfo[bad].keyword, reason);
    postInstallerError(kErrorInvalidKeywordValue, message);
    return false;
  }
  return true;
}

unsigned int dsnRecordWrite(DSNInfoStruct* record, ProfileStore* store) {
  const char* name = record->dsnName;
  char* written = nullptr;
  if (!prepareWritten(record, name, &written)) {
    postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was written");
    return 0;
  }
  const char* from = previousName(record);
  bool renamed = from && from[0] != '\0' && strCompareCi(name, from) != 0;
  bool* unchanged = static_cast<bool*>(ramAllocZ(sizeof(bool) * (record->infoCount ? record->infoCount : 1)));
  if (!unchanged) {
    settleWritten(record, written, false);
    postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was written");
    return 0;
  }
  for (uint16_t i = 0; i < record->infoCount; ++i) unchanged[i] = rowUnchanged(record, i);
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (record->values[i] && !unchanged[i] && rowTakesNumericCut(record->setupInfo[i]))
      applyNumericCut(record->values[i]);
  unsigned int result = 0;
  ProfileStoreError error;
  if (profileStoreUsesInstaller(store)) {
    result = writeThroughInstaller(record, from, renamed);
  } else if (!stageRecord(record, store, from, renamed, unchanged)) {
    postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was written");
  } else if (profileStoreCommit(store, &error) != 0) {
    postStoreError(error);
  } else {
    ++writesStarted;
    forgetStored(record, unchanged);
    result = 1;
  }
  ramFree(unchanged);
  settleWritten(record, written, result != 0);
  return result;
}

void dsnForgetWrittenName(const DSNInfoStruct* record) {
  WrittenName** link = findWritten(record);
  if (WrittenName* node = *link) {
    *link = node->next;
    ramFree(node->name);
    ramFree(node);
  }
}

unsigned int SetDSNAttributes(DSNInfoStruct* record) {
  if (!dsnRecordWritable(record)) return 0;
  ProfileStoreError error;
  ProfileStore* store = profileStoreOpen(&error);
  if (!store) {
    postStoreError(error);
    return 0;
  }
  unsigned int result = dsnRecordWrite(record, store);
  profileStoreClose(store);
  return result;
}

unsigned long dsnWritesStarted() { return writesStarted; }
