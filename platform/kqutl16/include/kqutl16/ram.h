// The utility library's allocator. Every allocation of the setup library and of the
// records it builds goes through these functions, so that tests can count live
// blocks and make the N-th allocation fail (the test variant of the library only).
//
// Thread-safe: the counters are atomic; the failure hook counts allocations of every
// thread.
#pragma once
#include <cstddef>
#include "kqutl16/export.h"

// A block of size bytes (at least one byte is reserved for size 0), or null.
KQ_API void* ramAlloc(size_t size);
// Same, zero-filled.
KQ_API void* ramAllocZ(size_t size);
// Resizes *block (null allowed: then it allocates) and updates the pointer; returns
// 0 when resized, 1 when out of memory (then *block is unchanged and still valid).
KQ_API WvStatus ramResize(void** block, size_t size);
// Releases a block from the functions above; null is ignored.
KQ_API void ramFree(void* block);

#ifdef HYV_TEST_HOOKS
// --- Test hooks (the test variant of the library only) -------------------------------
// Arms the failure hook: the n-th allocation (ramAlloc, ramAllocZ, or a ramResize
// that grows) counted from now fails, once; n = 0 disarms it. Later allocations succeed.
KQ_API void ramFailNth(long n);
// True when the armed failure has happened since the last ramFailNth.
KQ_API bool ramFailureHappened();
// Number of blocks allocated and not yet released.
KQ_API long ramLiveBlocks();
#endif  // HYV_TEST_HOOKS
