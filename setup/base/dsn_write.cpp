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
// - under an installer whose file cannot be resolved, the same changes go through the
//   installer's own profile functions, under the store's lock (the profile access).
#include <odbcinst.h>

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
#include "kqutl16/profile_access.h"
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
// iODBC's list of the data sources of a file: "name = driver description".
constexpr const char kDataSourceList[] = "ODBC Data Sources";

void postInvalidName(const char* name) {
  char message[400];
  formatDsnNameError(name, message, sizeof(message));
  postInstallerError(ODBC_ERROR_INVALID_DSN, message);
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

// The Driver entry as the installer writes it. unixODBC: the driver's description.
// iODBC: the driver's library (from its odbcinst.ini), and the data source listed in
// [ODBC Data Sources] with the description, the list iODBC reads data sources from.
ProfileStatus stageDriver(DSNInfoStruct* record, ProfileAccess* profile, const char* from, bool renamed) {
  const char* name = record->dsnName;
  if (installerFamily() != InstallerFamily::iodbc) return profileAccessSet(profile, name, "Driver", record->driverName);
  char library[1024];
  library[0] = '\0';
  installer().SQLGetPrivateProfileString(record->driverName, "Driver", "", library, sizeof(library), "ODBCINST.INI");
  library[sizeof(library) - 1] = '\0';
  // The list first, as iODBC makes it: a new file lists its data sources at the top.
  ProfileStatus status = renamed ? profileAccessRemoveKey(profile, kDataSourceList, from) : ProfileStatus::ok;
  if (status == ProfileStatus::ok) status = profileAccessSet(profile, kDataSourceList, name, record->driverName);
  if (status != ProfileStatus::ok) return status;
  return profileAccessSet(profile, name, "Driver", library[0] ? library : record->driverName);
}

// The record's section staged in the profile: the section of from renamed in place after
// a change of name (a section of the new name that existed already gives way), then Driver
// and the rows that changed (all rows when the section the record was read from is gone).
ProfileStatus stageRecord(DSNInfoStruct* record, ProfileAccess* profile, const char* from, bool renamed,
                          const bool* unchanged) {
  const char* name = record->dsnName;
  const char* readFrom = renamed ? from : name;
  bool allRows = !readFrom || profileAccessHasSection(profile, readFrom) != ProfileStatus::ok;
  ProfileStatus status = ProfileStatus::ok;
  if (renamed && profileAccessHasSection(profile, from) == ProfileStatus::ok) {
    status = profileAccessRemoveSection(profile, name);
    if (status == ProfileStatus::ok) status = profileAccessRenameSection(profile, from, name);
  } else if (!renamed && from && std::strcmp(name, from) != 0 &&
             profileAccessHasSection(profile, name) == ProfileStatus::ok) {
    // Only the letter case changed: the section keeps its place and takes the new spelling.
    status = profileAccessRenameSection(profile, name, name);
  }
  if (status == ProfileStatus::ok) status = stageDriver(record, profile, from, renamed);
  for (uint16_t i = 0; status == ProfileStatus::ok && i < record->infoCount; ++i) {
    const char* value = record->values[i];
    if (value && (allRows || !unchanged[i])) status = profileAccessSet(profile, name, record->setupInfo[i].keyword, value);
  }
  return status;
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
  postInstallerError(error.code ? error.code : ODBC_ERROR_OUT_OF_MEM, error.message);
  // A busy lock and a lock that cannot be had say more than their installer code.
  if (error.code && error.failure == profileFailureLockBusy) noteRequestOutcome(hyvRequestLockBusy);
  if (error.code && error.failure == profileFailureLockUnavailable) noteRequestOutcome(hyvRequestFileError);
}

bool dsnDriverGiven(const DSNInfoStruct* record) {
  if (record->driverName && record->driverName[0] != '\0') return true;
  postInstallerError(ODBC_ERROR_INVALID_NAME, "No driver description was given; nothing was changed");
  return false;
}

bool dsnNameNotReserved(const char* name) {
  if (!dsnNameIsReserved(name)) return true;
  char message[160];
  formatReservedNameError(name, message, sizeof(message));
  postInstallerError(ODBC_ERROR_INVALID_DSN, message);
  return false;
}

bool dsnNameWritable(const char* name, OnRefusal onRefusal) {
  const bool post = onRefusal == OnRefusal::postError;
  if (!name || name[0] == '\0') {
    if (post) postInstallerError(ODBC_ERROR_INVALID_DSN, "No data source name was given");
    return false;
  }
  if (!dsnNameIsSafe(name) || !installer().SQLValidDSN(name)) {
    if (post) postInvalidName(name);
    return false;
  }
  return post ? dsnNameNotReserved(name) : !dsnNameIsReserved(name);
}

bool dsnRecordWritable(DSNInfoStruct* record) {
  if (!dsnDriverGiven(record) || !dsnNameWritable(record->dsnName, OnRefusal::postError)) return false;
  if (!record->values) return false;
  const char* reason = nullptr;
  int bad = firstBadValue(record, &reason);
  if (bad >= 0) {
    char message[200];
    std::snprintf(message, sizeof(message), "Invalid value for keyword %s: %s; nothing was written",
                  record->setupInfo[bad].keyword, reason);
    postInstallerError(ODBC_ERROR_INVALID_KEYWORD_VALUE, message);
    return false;
  }
  return true;
}

unsigned int dsnRecordWrite(DSNInfoStruct* record, ProfileAccess* profile) {
  const char* name = record->dsnName;
  char* written = nullptr;
  if (!prepareWritten(record, name, &written)) {
    postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; nothing was written");
    return 0;
  }
  const char* from = previousName(record);
  bool renamed = from && from[0] != '\0' && strCompareCi(name, from) != 0;
  bool* unchanged = static_cast<bool*>(ramAllocZ(sizeof(bool) * (record->infoCount ? record->infoCount : 1)));
  if (!unchanged) {
    settleWritten(record, written, false);
    postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; nothing was written");
    return 0;
  }
  for (uint16_t i = 0; i < record->infoCount; ++i) unchanged[i] = rowUnchanged(record, i);
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (record->values[i] && !unchanged[i] && rowTakesNumericCut(record->setupInfo[i]))
      applyNumericCut(record->values[i]);
  unsigned int result = 0;
  ProfileStoreError error{};
  const bool staged = stageRecord(record, profile, from, renamed, unchanged) == ProfileStatus::ok;
  const bool committed = staged && profileAccessCommit(profile, &error) == ProfileStatus::ok;
  // A profile written at once may have changed also when a later change failed.
  const bool changed = profileAccessChanged(profile);
  if (changed) ++writesStarted;
  if (committed) {
    forgetStored(record, unchanged);
    result = 1;
  } else if (staged) {
    postStoreError(error);
  } else if (!changed) {
    postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; nothing was written");
  }  // else the installer refused a change: passed on as a failure without a message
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
  ProfileStoreError error{};
  ProfileAccess* profile = nullptr;
  if (profileAccessOpen(ProfileAccessKind::write, &profile, &error) != ProfileStatus::ok) {
    postStoreError(error);
    return 0;
  }
  unsigned int result = dsnRecordWrite(record, profile);
  profileAccessClose(profile);
  return result;
}

unsigned long dsnWritesStarted() { return writesStarted; }
