// Loading a record's values: the one order every load of a request's record follows,
// for ConfigDSN (DSNInfoStruct::config) and for the exported load that writes nothing
// (hyvsetup/record_load.h).
//
// The attribute list is read as ConfigDSN reads it: its scanned bytes, without the
// parenthesised second element of a configure or a remove. Each row then takes the
// element under its long keyword, else under its short keyword, else the data source's
// entry from a row source, else the row's default (also for an entry that is empty).
// A row whose entry the source holds is marked as stored (its value kept in
// storedValues), so that a write that does not change it leaves its entry as it stands.
//
// Everything allocated goes into the record (ramAlloc) and is released by its
// destructor. One thread per record.
#pragma once
#include <cstddef>
#include <cstdint>

class DSNInfoStruct;
class WvValueParser;
struct ProfileAccess;
struct HyvStoredEntry;

// The request's attribute list under its parser. Owned by the caller; release it with
// releaseRecordAttributes once the record's values are copied.
struct RecordAttributes {
  char* trimmedCopy = nullptr;     // the list without the parenthesised element, or null
  WvValueParser* parser = nullptr;
};

// Parses record->attributes (which must not be null). False when out of memory.
bool parseRecordAttributes(const DSNInfoStruct* record, RecordAttributes* parsed);
void releaseRecordAttributes(RecordAttributes* parsed);

// Sets record->givenDsn and record->dsnName to the list's DSN ("" for none). False when
// out of memory.
bool takeRecordName(DSNInfoStruct* record, const WvValueParser& parser);

// Where the rows that the attribute list does not give are read.
struct RowSource {
  // Copies the value of key in section into out (NUL-terminated, cut to size) and
  // returns its whole length, or -1 when the section or the key is not there (or the
  // read failed: the row then takes its default).
  long (*read)(const void* context, const char* section, const char* key, char* out, size_t size);
  const void* context;
};

// The entries of one section as a caller read them (key matched without regard to case,
// the first of repeated keys wins); borrowed while the source is used.
struct StoredEntryList {
  const HyvStoredEntry* entries;
  size_t count;
};

// The sources: the request's profile access (kqutl16/profile_access.h: file- or
// installer-backed, with or without the lock), and a caller's copy of the section. Each
// borrows its argument.
RowSource accessRowSource(const ProfileAccess* access);
RowSource entriesRowSource(const StoredEntryList* list);

// Gives every row of record a value (record->values and record->storedValues must be
// allocated, infoCount slots each) from parser, else from source (null: read nothing),
// else the default. given[i] (for i below givenCount) is set for the rows the list gave.
// False when out of memory; the rows loaded before keep their values.
bool loadRecordRows(DSNInfoStruct* record, const WvValueParser& parser, const RowSource* source, bool* given,
                    uint16_t givenCount);
