// The load order of a record's values (see record_rows.h).
#include "base/record_rows.h"

#include <strings.h>

#include <cstring>

#include "base/attribute_list.h"
#include "hyvsetup/dsn_info.h"
#include "hyvsetup/record_load.h"
#include "kqutl16/parser.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"

namespace {

// One profile value: 255 bytes and the terminator. The whole buffer is offered to the
// reader, so a value of 255 bytes (the longest the library writes) reads back whole.
constexpr int kProfileValueSize = 256;

// The bytes need no terminator of their own: an attribute element is a slice of the list, so the
// length is given and the '\0' added here. Null when ramAlloc fails.
char* copyBytes(const char* data, size_t length) {
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, data, length);
  copy[length] = '\0';
  return copy;
}

long readAccess(const void* context, const char* section, const char* key, char* out, size_t size) {
  size_t length = 0;
  const ProfileStatus status =
      profileAccessGet(static_cast<const ProfileAccess*>(context), section, key, out, size, &length);
  return status == ProfileStatus::ok ? static_cast<long>(length) : -1;
}

// The section name is ignored, because the list holds the entries of a single section already.
long readEntries(const void* context, const char*, const char* key, char* out, size_t size) {
  const auto* list = static_cast<const StoredEntryList*>(context);
  for (size_t i = 0; i < list->count; ++i) {
    const HyvStoredEntry& entry = list->entries[i];
    if (!entry.key || strcasecmp(entry.key, key) != 0) continue;
    // A null value reads as an empty entry and returns 0, not -1, so the row still counts as
    // stored.
    const char* value = entry.value ? entry.value : "";
    strCopy(out, size, value);
    // The whole length, even when the copy was cut: a 300-byte value returns 300 with 255 bytes in
    // a 256-byte buffer.
    return static_cast<long>(std::strlen(value));
  }
  if (size > 0) out[0] = '\0';
  return -1;
}

}  // namespace

// On false, parsed may already hold the trimmed copy or a parser, so releaseRecordAttributes is
// due after a failure as well.
bool parseRecordAttributes(const DSNInfoStruct* record, RecordAttributes* parsed) {
  const char* list = record->attributes;
  size_t length = scannedLength(list);
  if (record->request == 2 || record->request == 3) {
    if (!dropParenthesisedElement(list, &length, &parsed->trimmedCopy)) return false;
    if (parsed->trimmedCopy) list = parsed->trimmedCopy;
  }
  WvSubString text(list, length);
  parsed->parser = new WvValueParser(text, 0, nullptr, 0);
  return parsed->parser && parsed->parser->initialize() == 0;
}

// The parser goes before the text it was built on. Both pointers are cleared, so a second call or
// a half-filled struct does no harm.
void releaseRecordAttributes(RecordAttributes* parsed) {
  delete parsed->parser;
  parsed->parser = nullptr;
  if (parsed->trimmedCopy) ramFree(parsed->trimmedCopy);
  parsed->trimmedCopy = nullptr;
}

bool takeRecordName(DSNInfoStruct* record, const WvValueParser& parser) {
  const WvSubString* dsn = parser.getAttributeValue("DSN");
  record->givenDsn = dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0);
  // A second allocation, so that the two names can be changed or released separately; it is
  // skipped when the first one failed.
  record->dsnName = record->givenDsn ? (dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0)) : nullptr;
  return record->givenDsn && record->dsnName;
}

RowSource accessRowSource(const ProfileAccess* access) { return RowSource{readAccess, access}; }
RowSource entriesRowSource(const StoredEntryList* list) { return RowSource{readEntries, list}; }

// Call takeRecordName first: dsnName is the section the source is asked for.
bool loadRecordRows(DSNInfoStruct* record, const WvValueParser& parser, const RowSource* source, bool* given,
                    uint16_t givenCount) {
  char buffer[kProfileValueSize];
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const SetupInfo& row = record->setupInfo[i];
    const WvSubString* element = parser.getAttributeValue(row.keyword);
    if (!element && row.shortKeyword) element = parser.getAttributeValue(row.shortKeyword);
    if (element) {
      if (i < givenCount) given[i] = true;
      record->values[i] = copyBytes(element->data(), element->length());
    } else {
      buffer[0] = '\0';
      const long got = source ? source->read(source->context, record->dsnName, row.keyword, buffer, sizeof(buffer))
                              : -1;
      // Taken before the default replaces an empty text. An entry that is there but empty gives
      // got = 0: the row takes its default, and storedValues keeps that default too, not "".
      const bool stored = got >= 0;
      if (got <= 0 || buffer[0] == '\0') strCopy(buffer, sizeof(buffer), row.defaultValue);
      record->values[i] = copyBytes(buffer, std::strlen(buffer));
      if (stored) {
        record->storedValues[i] = copyBytes(buffer, std::strlen(buffer));
        if (!record->storedValues[i]) return false;
      }
    }
    if (!record->values[i]) return false;
  }
  return true;
}
