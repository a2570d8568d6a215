// SetDSNAttributes: writes the record to the profile through the installer.
//
// Besides the plain sequence (check the name, remove the old section after a rename,
// register, one entry per row) it guards what the installer does not:
// - the name and every value are checked before anything is written, because a line
//   break would write lines of the sender's choosing into the file, a value longer than
//   255 bytes cannot be read back whole, and a name with surrounding blanks or control
//   characters makes the installer add a new section on every write;
// - the write sequence holds the exclusive profile lock, so that concurrent writers
//   of this library do not wipe each other's entries;
// - registering a data source makes the installer drop its whole section, so the
//   entries the table does not write (translator entries, other programs' keys) are read
//   first and written back after the rows.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/numeric_cut.h"
#include "base/profile_lock.h"
#include "common/installer_error.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/installer.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"

namespace {

unsigned long writesStarted = 0;

constexpr size_t kMaxValueLength = 255;
constexpr DWORD kErrorInvalidDsn = 9;           // ODBC_ERROR_INVALID_DSN
constexpr DWORD kErrorInvalidKeywordValue = 8;  // ODBC_ERROR_INVALID_KEYWORD_VALUE
constexpr DWORD kErrorOutOfMemory = 21;         // ODBC_ERROR_OUT_OF_MEM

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
    long cut = numericCutPosition(value);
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

}  // namespace

unsigned int SetDSNAttributes(DSNInfoStruct* record) {
  const char* name = record->dsnName;
  if (!name || name[0] == '\0') {
    postInstallerError(kErrorInvalidDsn, "No data source name was given");
    return 0;
  }
  if (!dsnNameIsSafe(name) || !installer().SQLValidDSN(name)) {
    postInvalidName(name);
    return 0;
  }
  const char* reason = nullptr;
  int bad = record->values ? firstBadValue(record, &reason) : -1;
  if (bad >= 0) {
    char message[200];
    std::snprintf(message, sizeof(message), "Invalid value for keyword %s: %s; nothing was written",
                  record->setupInfo[bad].keyword, reason);
    postInstallerError(kErrorInvalidKeywordValue, message);
    return 0;
  }
  if (!record->values) return 0;

  ProfileLock lock(ProfileLock::exclusive);

  bool renamed = strCompareCi(name, record->givenDsn ? record->givenDsn : "") != 0 &&
                 record->givenDsn && record->givenDsn[0] != '\0';
  CarriedEntries carried;
  if ((renamed && !collectEntries(record, record->givenDsn, &carried)) ||
      !collectEntries(record, name, &carried)) {
    postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was written");
    return 0;
  }

  // From here on the profile may change, also when a later call fails.
  ++writesStarted;
  if (renamed && !installer().SQLRemoveDSNFromIni(record->givenDsn)) return 0;
  if (!installer().SQLWriteDSNToIni(name, record->driverName)) return 0;

  for (uint16_t i = 0; i < record->infoCount; ++i) {
    char* value = record->values[i];
    if (!value) continue;
    applyNumericCut(value);
    if (!installer().SQLWritePrivateProfileString(name, record->setupInfo[i].keyword, value,
                                                  "ODBC.INI"))
      return 0;
  }
  for (size_t i = 0; i < carried.count; ++i) {
    if (!installer().SQLWritePrivateProfileString(name, carried.items[i].key, carried.items[i].value, "ODBC.INI"))
      return 0;
  }
  return 1;
}

unsigned long dsnWritesStarted() { return writesStarted; }
