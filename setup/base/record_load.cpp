// The exported load of a data source that writes nothing (hyvsetup/record_load.h): a
// record built as ConfigDSN builds it and loaded by the same steps (record_rows.h),
// whose values are then handed to the caller.
#include "hyvsetup/record_load.h"

#include "base/record_rows.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/mds.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"

namespace {

template <typename T>
T* allocateSlots(uint16_t count) {
  return static_cast<T*>(ramAllocZ(sizeof(T) * (count ? count : 1)));
}

// The rows of record read from the caller's entries, else from the data source's section
// of the profile (a read access to that section only, without the lock). False when out
// of memory.
bool loadRows(DSNInfoStruct* record, const RecordAttributes& parsed, const StoredEntryList* entries, bool* given) {
  if (record->dsnName[0] == '\0') return loadRecordRows(record, *parsed.parser, nullptr, given, record->infoCount);
  if (entries) {
    const RowSource source = entriesRowSource(entries);
    return loadRecordRows(record, *parsed.parser, &source, given, record->infoCount);
  }
  ProfileAccess* access = nullptr;
  const ProfileStatus opened = profileAccessOpenSection(record->dsnName, &access);
  if (opened == ProfileStatus::outOfMemory) return false;
  // A profile that cannot be read holds no section: every row takes its default, as
  // ConfigDSN's load would find them.
  const RowSource source = accessRowSource(access);
  const bool loaded = loadRecordRows(record, *parsed.parser, access ? &source : nullptr, given, record->infoCount);
  profileAccessClose(access);
  return loaded;
}

}  // namespace

extern "C" HYV_API int32_t hyvLoadDataSource(uint16_t request, const char* attributes, const HyvStoredEntry* entries,
                                             size_t entryCount, HyvLoadedDataSource* loaded) {
  if (!loaded) return hyvLoadInvalidArgument;
  *loaded = HyvLoadedDataSource{};
  if (!attributes || (request != 1 && request != 2) || (!entries && entryCount > 0)) return hyvLoadInvalidArgument;
  if (mdsPerTaskInit() == 0) return hyvLoadOutOfMemory;
  DSNInfoStruct record(nullptr, request, "", attributes, setupInfoTable, setupInfoCount);
  record.flags |= dsnOwnsTaskState;
  record.values = allocateSlots<char*>(record.infoCount);
  record.storedValues = allocateSlots<char*>(record.infoCount);
  bool* given = allocateSlots<bool>(record.infoCount);
  uint8_t* givenFlags = allocateSlots<uint8_t>(record.infoCount);
  const StoredEntryList list{entries, entryCount};
  RecordAttributes parsed;
  const bool done = record.values && record.storedValues && given && givenFlags &&
                    parseRecordAttributes(&record, &parsed) && takeRecordName(&record, *parsed.parser) &&
                    loadRows(&record, parsed, entries ? &list : nullptr, given);
  releaseRecordAttributes(&parsed);
  if (done) {
    for (uint16_t i = 0; i < record.infoCount; ++i) givenFlags[i] = given[i] ? 1 : 0;
    // The record's texts become the caller's; the record then releases nothing of them.
    loaded->name = record.givenDsn;
    loaded->rowCount = record.infoCount;
    loaded->values = record.values;
    loaded->storedValues = record.storedValues;
    loaded->given = givenFlags;
    record.givenDsn = nullptr;
    record.values = nullptr;
    record.storedValues = nullptr;
  } else if (givenFlags) {
    ramFree(givenFlags);
  }
  if (given) ramFree(given);
  return done ? hyvLoadDone : hyvLoadOutOfMemory;
}

extern "C" HYV_API void hyvReleaseLoadedDataSource(HyvLoadedDataSource* loaded) {
  if (!loaded) return;
  for (char** texts : {loaded->values, loaded->storedValues}) {
    if (!texts) continue;
    for (uint16_t i = 0; i < loaded->rowCount; ++i)
      if (texts[i]) ramFree(texts[i]);
    ramFree(texts);
  }
  if (loaded->given) ramFree(loaded->given);
  if (loaded->name) ramFree(loaded->name);
  *loaded = HyvLoadedDataSource{};
}
