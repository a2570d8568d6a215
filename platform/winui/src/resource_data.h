// The parsed contents of one resource file: its string table and dialog templates.
// One ResourceData is owned by one resource module slot of the module table; every
// pointer inside points into the ResourceData's own allocations, which
// freeResourceData releases together. Read-only once parsed; readers hold the module
// table's lock or otherwise know that the module is not freed meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winui/resource.h"

namespace winui {

struct ResourceString {
  uint16_t id;
  uint32_t length;   // bytes, without the NUL
  const char* text;  // NUL-terminated UTF-8
};

struct ResourceData {
  ResourceString* strings = nullptr;  // sorted by id, ids unique
  size_t stringCount = 0;
  DialogTemplate* dialogs = nullptr;  // in file order, ids unique
  size_t dialogCount = 0;
  ControlTemplate* controls = nullptr;  // the controls of all dialogs, dialog by dialog
  size_t controlCount = 0;
  char* textPool = nullptr;  // every decoded text, NUL-terminated
};

// The string of that id, or null.
const ResourceString* findResourceString(const ResourceData* data, uint16_t id);
// The dialog template of that id, or null.
const DialogTemplate* findResourceDialog(const ResourceData* data, int id);

void freeResourceData(ResourceData* data);

}  // namespace winui
