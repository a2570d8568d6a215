// BaseGetTranslator: the translator dialog, and the three hidden rows that record its
// choice in a private copy of the record's table.
#include "hyvsetup/translator.h"

#include <cstring>

#include "common/setup_globals.h"
#include "kqutl16/profile.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"
#include "kqutl16/translator.h"

namespace {

constexpr size_t kNameSize = 64;
constexpr size_t kPathSize = 256;
constexpr uint16_t kAppendedRows = 3;

char* copyText(const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void freeText(const char* text) {
  if (text) ramFree(const_cast<char*>(text));
}

void freeRowTexts(const SetupInfo& row) {
  freeText(row.keyword);
  freeText(row.shortKeyword);
  freeText(row.choices);
  freeText(row.defaultValue);
}

// Copies a text that may be null; false when a present text cannot be copied.
bool copyOptional(const char* text, const char** out) {
  *out = nullptr;
  if (!text) return true;
  *out = copyText(text);
  return *out != nullptr;
}

// A private copy of the record's rows with room for three more, each text owned; the
// added rows are zero. Null when any allocation fails (nothing is left allocated).
SetupInfo* copyTable(const DSNInfoStruct* record) {
  size_t rows = static_cast<size_t>(record->infoCount) + kAppendedRows;
  auto* copy = static_cast<SetupInfo*>(ramAllocZ(rows * sizeof(SetupInfo)));
  if (!copy) return nullptr;
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const SetupInfo& from = record->setupInfo[i];
    SetupInfo& to = copy[i];
    to.controlId = from.controlId;
    to.controlType = from.controlType;
    to.maxLength = from.maxLength;
    to.rowFlag1 = 0;
    to.rowFlag2 = 0;
    if (!copyOptional(from.keyword, &to.keyword) || !copyOptional(from.shortKeyword, &to.shortKeyword) ||
        !copyOptional(from.choices, &to.choices) || !copyOptional(from.defaultValue, &to.defaultValue)) {
      for (uint16_t k = 0; k <= i; ++k) freeRowTexts(copy[k]);
      ramFree(copy);
      return nullptr;
    }
  }
  return copy;
}

// Room for three more rows in the private table (making it first when the record still
// uses a borrowed one) and three more value slots (and stored-value slots). false when out of memory; the table
// the record had stays.
bool makeRoom(DSNInfoStruct* record) {
  size_t rows = static_cast<size_t>(record->infoCount) + kAppendedRows;
  void* values = record->values;
  if (ramResize(&values, rows * sizeof(char*)) != 0) return false;
  record->values = static_cast<char**>(values);
  for (size_t i = record->infoCount; i < rows; ++i) record->values[i] = nullptr;
  if (record->storedValues) {
    void* stored = record->storedValues;
    if (ramResize(&stored, rows * sizeof(char*)) != 0) return false;
    record->storedValues = static_cast<char**>(stored);
    for (size_t i = record->infoCount; i < rows; ++i) record->storedValues[i] = nullptr;
  }

  if (record->flags & dsnOwnsTable) {
    void* table = const_cast<SetupInfo*>(record->setupInfo);
    if (ramResize(&table, rows * sizeof(SetupInfo)) != 0) return false;
    auto* grown = static_cast<SetupInfo*>(table);
    std::memset(grown + record->infoCount, 0, kAppendedRows * sizeof(SetupInfo));
    record->setupInfo = grown;
    return true;
  }
  SetupInfo* copy = copyTable(record);
  if (!copy) return false;
  record->setupInfo = copy;
  record->flags |= dsnOwnsTable;
  return true;
}

// Appends a hidden row keyword = value at index infoCount. The row is counted only when
// all three copies were made; otherwise the copies made are released.
bool appendRow(DSNInfoStruct* record, const char* keyword, const char* value) {
  uint16_t at = record->infoCount;
  auto& row = const_cast<SetupInfo&>(record->setupInfo[at]);
  row = SetupInfo{};
  row.controlType = ctlHidden;
  char* valueCopy = copyText(value);
  row.keyword = copyText(keyword);
  row.shortKeyword = copyText(keyword);
  if (!valueCopy || !row.keyword || !row.shortKeyword) {
    freeText(valueCopy);
    freeRowTexts(row);
    row = SetupInfo{};
    return false;
  }
  record->values[at] = valueCopy;
  record->infoCount = static_cast<uint16_t>(at + 1);
  return true;
}

// The stored TranslationOption as a number; 0 when it is missing or not a decimal number
// of at most 4294967295.
DWORD storedOption(const char* section) {
  char text[32];
  text[0] = '\0';
  ntGetProfileString(section, "TranslationOption", "", text, sizeof(text), profileFileName, 0);
  if (text[0] == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return 0;
  unsigned long long value = 0;
  for (const char* p = text; *p; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<DWORD>(value);
}

}  // namespace

WvStatus BaseGetTranslator(HWND page, DSNInfoStruct* record) {
  if (!record || !record->setupInfo) return 0;
  char name[kNameSize];
  char path[kPathSize];
  name[0] = path[0] = '\0';
  // The dialog starts from what the profile holds; a new data source has no section.
  const char* section = record->givenDsn ? record->givenDsn : "";
  if (section[0] != '\0') {
    ntGetProfileString(section, "TranslationName", "", name, sizeof(name), profileFileName, 0);
    ntGetProfileString(section, "TranslationDll", "", path, sizeof(path), profileFileName, 0);
  }
  WORD nameLength = static_cast<WORD>(BUTSTLEN(name));
  WORD pathLength = static_cast<WORD>(BUTSTLEN(path));
  // So does the option: starting from 0 would reset a stored option on the next apply.
  DWORD option = section[0] != '\0' ? storedOption(section) : 0;
  if (!wvGetTranslator(page, name, kNameSize - 1, &nameLength, path, kPathSize - 1, &pathLength, &option))
    return 0;
  if (pathLength == 0) {
    name[0] = path[0] = '\0';
    option = 0;
  }

  if (!makeRoom(record)) return 1;
  if (!appendRow(record, "TranslationName", name)) return 1;
  if (!appendRow(record, "TranslationDll", path)) return 1;
  convert(name, static_cast<unsigned long>(option));
  if (!appendRow(record, "TranslationOption", name)) return 1;
  return 0;
}
