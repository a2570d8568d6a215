// The module table: one slot per module handle the layer has made. A slot is a shared
// object loaded with LoadLibraryA, a shared object registered from an address inside
// it, or a parsed resource file. The table owns each slot's path copy and resource
// data; a shared object's dlopen reference is owned by the slot until FreeLibrary drops
// the last reference.
//
// Threads: every function whose name ends in Locked must be called with the lock of
// moduleTableLock() held; the pointers they return are valid only while it is held.
// Work that may call back into the layer (dlopen, dlclose) is done by the callers
// without the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "winui/windows.h"

namespace winui {

struct ResourceData;

enum class ModuleKind : unsigned char {
  kFree = 0,
  kSharedObject,  // dlopen handle + path, reference counted
  kRegistered,    // found by address, no reference of ours
  kResource,      // parsed resource file
};

struct ModuleSlot {
  uint32_t generation = 1;         // part of the handle; bumped when the slot is freed
  ModuleKind kind = ModuleKind::kFree;
  void* dlHandle = nullptr;        // kSharedObject
  const void* base = nullptr;      // kRegistered: load address of the object
  unsigned referenceCount = 0;     // kSharedObject
  char* path = nullptr;            // malloc'd, NUL-terminated; may be empty
  ResourceData* resources = nullptr;  // kResource
};

std::mutex& moduleTableLock();

// The slot of a live module handle of the given kind (any live kind when kind is
// kFree), or null for anything else: null, foreign or stale handles.
ModuleSlot* findModuleLocked(HMODULE module, ModuleKind kind = ModuleKind::kFree);

// Takes a free slot, fills it from the fields of init (the table then owns init.path
// and init.resources) and returns its handle; null when the table is full (nothing is
// taken over then).
HMODULE addModuleLocked(const ModuleSlot& init);

// Frees the slot of handle, whose module must be live, and hands back what it owned
// (path, resources, dlopen handle) in *released, for the caller to release after
// unlocking. Later uses of the handle find nothing.
void removeModuleLocked(HMODULE module, ModuleSlot* released);

// The handle of the first live slot for which matches(slot) is true; null when none.
template <typename Predicate>
HMODULE findModuleIfLocked(Predicate matches);

// Implementation detail of findModuleIfLocked.
size_t moduleSlotCount();
ModuleSlot* moduleSlotAt(size_t index);
HMODULE moduleHandleAt(size_t index);

template <typename Predicate>
HMODULE findModuleIfLocked(Predicate matches) {
  for (size_t i = 0; i < moduleSlotCount(); ++i) {
    ModuleSlot* slot = moduleSlotAt(i);
    if (slot->kind != ModuleKind::kFree && matches(*slot)) return moduleHandleAt(i);
  }
  return nullptr;
}

// A malloc'd copy of text (null on allocation failure).
char* copyText(const char* text);

}  // namespace winui
