// LoadStringA: copies a string-table entry of a resource module.
#include <cstring>

#include "module_table.h"
#include "os/utf8.h"
#include "resource_data.h"
#include "winui/windows.h"

using namespace winui;

extern "C" int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  buffer[0] = '\0';
  std::lock_guard<std::mutex> guard(moduleTableLock());
  ModuleSlot* slot = findModuleLocked(module, ModuleKind::kResource);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const ResourceString* entry = findResourceString(slot->resources, static_cast<uint16_t>(id));
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Cut on a character boundary: the texts are UTF-8, and half a character would show as
  // garbage.
  size_t length = osUtf8CutLength(entry->text, entry->length, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, entry->text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}
