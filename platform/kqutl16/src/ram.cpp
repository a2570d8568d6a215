// The utility library's allocator: malloc and realloc underneath, with a small header
// in front of every block that records its requested size, so that a resize knows
// whether it grows (a growing resize counts as an allocation for the failure hook).
// The failure hook and the count of live blocks exist in the test variant only
// (HYV_TEST_HOOKS); the shipped allocator counts nothing.
#include "kqutl16/ram.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The header keeps the user block aligned as malloc would align it.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  size_t size;
};
constexpr size_t kHeaderSize = sizeof(BlockHeader);

#ifdef HYV_TEST_HOOKS
std::atomic<long> liveBlocks{0};
// Allocations still to go before the armed failure; 0 when disarmed.
std::atomic<long> failCountdown{0};
std::atomic<bool> failureHappened{false};

// Counts one allocation against the failure hook; true when this one must fail.
// The compare-exchange loop makes exactly one allocation (of any thread) see 1.
bool allocationMustFail() {
  long remaining = failCountdown.load(std::memory_order_relaxed);
  while (remaining > 0) {
    if (failCountdown.compare_exchange_weak(remaining, remaining - 1,
                                            std::memory_order_acq_rel)) {
      if (remaining == 1) {
        failureHappened.store(true, std::memory_order_release);
        return true;
      }
      return false;
    }
  }
  return false;
}

void countBlock(long change) { liveBlocks.fetch_add(change, std::memory_order_relaxed); }
#else
constexpr bool allocationMustFail() { return false; }
void countBlock(long) {}
#endif

BlockHeader* headerOf(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeaderSize);
}

void* userBlockOf(BlockHeader* header) { return reinterpret_cast<char*>(header) + kHeaderSize; }

// Size 0 still reserves one byte, so every successful call yields a distinct block.
bool totalSize(size_t size, size_t* total) {
  if (size == 0) size = 1;
  if (size > static_cast<size_t>(-1) - kHeaderSize) return false;
  *total = size + kHeaderSize;
  return true;
}

void* allocate(size_t size, bool zeroed) {
  if (allocationMustFail()) return nullptr;
  size_t total = 0;
  if (!totalSize(size, &total)) return nullptr;
  void* raw = zeroed ? std::calloc(1, total) : std::malloc(total);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  countBlock(1);
  return userBlockOf(header);
}

}  // namespace

void* ramAlloc(size_t size) { return allocate(size, false); }

void* ramAllocZ(size_t size) { return allocate(size, true); }

WvStatus ramResize(void** block, size_t size) {
  if (block == nullptr) return 1;
  if (*block == nullptr) {
    void* fresh = ramAlloc(size);
    if (fresh == nullptr) return 1;
    *block = fresh;
    return 0;
  }
  BlockHeader* header = headerOf(*block);
  if (size > header->size && allocationMustFail()) return 1;
  size_t total = 0;
  if (!totalSize(size, &total)) return 1;
  void* raw = std::realloc(header, total);
  if (raw == nullptr) return 1;
  header = static_cast<BlockHeader*>(raw);
  header->size = size;
  *block = userBlockOf(header);
  return 0;
}

void ramFree(void* block) {
  if (block == nullptr) return;
  std::free(headerOf(block));
  countBlock(-1);
}

#ifdef HYV_TEST_HOOKS
void ramFailNth(long n) {
  failureHappened.store(false, std::memory_order_release);
  failCountdown.store(n > 0 ? n : 0, std::memory_order_release);
}

bool ramFailureHappened() { return failureHappened.load(std::memory_order_acquire); }

long ramLiveBlocks() { return liveBlocks.load(std::memory_order_relaxed); }
#endif  // HYV_TEST_HOOKS
