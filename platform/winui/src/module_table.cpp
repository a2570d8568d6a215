// The module table (see module_table.h): a fixed array of slots guarded by one mutex.
#include "module_table.h"

#include <cstdlib>
#include <cstring>

#include "handles.h"

namespace winui {
namespace {

// Resource modules are loaded and freed per request and shared objects are few, so
// a small fixed table is plenty; a full table makes the load fail cleanly.
constexpr size_t kModuleSlots = 1024;

ModuleSlot g_slots[kModuleSlots];

}  // namespace

std::mutex& moduleTableLock() {
  static std::mutex lock;
  return lock;
}

size_t moduleSlotCount() { return kModuleSlots; }
ModuleSlot* moduleSlotAt(size_t index) { return &g_slots[index]; }
HMODULE moduleHandleAt(size_t index) {
  return static_cast<HMODULE>(
      makeHandle(kHandleTagModule, g_slots[index].generation, static_cast<uint32_t>(index)));
}

ModuleSlot* findModuleLocked(HMODULE module, ModuleKind kind) {
  uint32_t generation = 0;
  uint32_t index = 0;
  if (!splitHandle(module, kHandleTagModule, &generation, &index)) return nullptr;
  if (index >= kModuleSlots) return nullptr;
  ModuleSlot* slot = &g_slots[index];
  if (slot->kind == ModuleKind::kFree || slot->generation != generation) return nullptr;
  if (kind != ModuleKind::kFree && slot->kind != kind) return nullptr;
  return slot;
}

HMODULE addModuleLocked(const ModuleSlot& init) {
  for (size_t i = 0; i < kModuleSlots; ++i) {
    ModuleSlot* slot = &g_slots[i];
    if (slot->kind != ModuleKind::kFree) continue;
    uint32_t generation = slot->generation;
    *slot = init;
    slot->generation = generation;
    return moduleHandleAt(i);
  }
  return nullptr;
}

void removeModuleLocked(HMODULE module, ModuleSlot* released) {
  ModuleSlot* slot = findModuleLocked(module);
  if (slot == nullptr) {
    *released = ModuleSlot{};
    return;
  }
  *released = *slot;
  uint32_t next = slot->generation + 1;
  if ((next & kHandleGenerationMask) == 0) next = 1;  // 0 marks "no handle"
  *slot = ModuleSlot{};
  slot->generation = next;
}

char* copyText(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace winui
