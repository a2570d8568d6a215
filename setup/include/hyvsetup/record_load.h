/* Loading a data source's settings as ConfigDSN loads them, without writing anything and
 * without the profile's lock: every row takes the value the attribute list gives it
 * (long keyword, else short keyword), else the data source's entry in the profile, else
 * the row's default. This is the very load that ConfigDSN runs before it writes or
 * opens the setup sheet, so a program that shows or compares a data source sees the
 * values a request would start from.
 *
 * The data source is the one the attribute list names (DSN=); without a name nothing is
 * read from the profile. Its section is read from the profile of the installer's
 * current configuration mode (no lock is taken: a user who may read the file but not
 * write it can load it), unless the caller hands over the section as it has already
 * read it (entries), which is then read instead.
 *
 * Ownership: every text and array of a HyvLoadedDataSource comes from the utility
 * library's allocator (ramAlloc) and is released, all at once, by
 * hyvReleaseLoadedDataSource. One thread at a time (the installer's configuration mode
 * is process-wide). C linkage, plain C structs. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hyvsetup/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of a section: key and value, NUL-terminated, borrowed for the call. */
typedef struct HyvStoredEntry {
  const char* key;
  const char* value;
} HyvStoredEntry;

typedef struct HyvLoadedDataSource {
  char* name;            /* the name the attribute list gave; "" for none */
  uint16_t rowCount;     /* the rows of setupInfoTable, in its order */
  char** values;         /* rowCount texts: each row's value (never null once loaded) */
  /* rowCount slots: where the section holds the row's entry, the value it read as
   * (empty entries read as the default); else null. A write leaves a row whose value
   * still equals its stored value as it stands in the file. */
  char** storedValues;
  uint8_t* given;        /* rowCount flags: 1 where the attribute list gave the value */
} HyvLoadedDataSource;

/* The results of hyvLoadDataSource. */
enum {
  hyvLoadDone = 0,
  hyvLoadOutOfMemory = 1,
  hyvLoadInvalidArgument = 2,  /* a null argument, or a request other than 1 (add) or 2 (configure) */
};

/* Loads the data source that attributes (a ConfigDSN attribute list: "KEY=VALUE" elements,
 * each ended by a NUL, the list by a second NUL) names, for request 1 (add) or 2
 * (configure). entries/entryCount: the data source's section as the caller has read it
 * (keys matched without regard to case, the first of repeated keys wins), or null to
 * have the profile read. On hyvLoadDone *loaded holds the result; on any other result
 * it holds nothing to release (all null). */
HYV_API int32_t hyvLoadDataSource(uint16_t request, const char* attributes, const HyvStoredEntry* entries,
                                  size_t entryCount, HyvLoadedDataSource* loaded);

/* Releases what hyvLoadDataSource put into *loaded and clears it; null and a cleared
 * record are ignored. */
HYV_API void hyvReleaseLoadedDataSource(HyvLoadedDataSource* loaded);

#ifdef __cplusplus
}
#endif
