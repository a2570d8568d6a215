// The layout of every handle value that libwinui.so hands out (modules, windows, the
// desktop). A handle is a tagged id, never a pointer:
//
//   bits 56..63  kind tag (one of HandleTag, never 0)
//   bits 24..55  generation of the table slot (never 0; bumped when a slot is freed)
//   bits  0..23  index of the slot in its table
//
// The tag sits in the top byte, so a handle is a non-canonical address on x86-64 and
// AArch64: dereferencing one by mistake faults at once instead of reading memory. No
// handle equals null or (void*)1, and the tags keep the kinds disjoint, so a module
// handle passed where a window is expected (or the reverse) is simply not found.
// Every table (module table, window table) must take its tag from this list.
// Pure functions; any thread.
#pragma once

#include <cstdint>

static_assert(sizeof(void*) == 8, "handle layout assumes 64-bit pointers");

namespace winui {

enum HandleTag : uint8_t {
  kHandleTagModule = 0xA1,
  kHandleTagWindow = 0xA2,
  kHandleTagDesktop = 0xA3,
  kHandleTagThread = 0xA4,
  kHandleTagFont = 0xA5,
};

constexpr unsigned kHandleTagShift = 56;
constexpr unsigned kHandleGenerationShift = 24;
constexpr uint64_t kHandleIndexMask = (uint64_t{1} << kHandleGenerationShift) - 1;
constexpr uint64_t kHandleGenerationMask = 0xFFFFFFFFull;

inline void* makeHandle(HandleTag tag, uint32_t generation, uint32_t index) {
  uint64_t value = (uint64_t{tag} << kHandleTagShift) |
                   ((uint64_t{generation} & kHandleGenerationMask) << kHandleGenerationShift) |
                   (uint64_t{index} & kHandleIndexMask);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

// Splits a handle of the given kind. False when the value does not carry that tag or
// has a zero generation; nothing is dereferenced.
inline bool splitHandle(const void* handle, HandleTag tag, uint32_t* generation, uint32_t* index) {
  uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  if ((value >> kHandleTagShift) != tag) return false;
  uint32_t gen = static_cast<uint32_t>((value >> kHandleGenerationShift) & kHandleGenerationMask);
  if (gen == 0) return false;
  *generation = gen;
  *index = static_cast<uint32_t>(value & kHandleIndexMask);
  return true;
}

}  // namespace winui
