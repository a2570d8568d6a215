/*
 * Tests the allocator through its test hooks: the live-block count and the countdown that makes
 * the nth allocation fail. The fixture disarms the countdown and takes a baseline count before
 * each test, then requires the same count afterwards, so a test must free whatever it allocates.
 * The cases cover zero filling, resizing, the failure order in one thread and across several, and
 * sizes too large to hold.
 */
#include "kqutl16/ram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class RamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ramFailNth(0);
    // The count is process-wide, so tests compare against this baseline and not against zero.
    liveAtStart_ = ramLiveBlocks();
  }
  void TearDown() override {
    ramFailNth(0);
    EXPECT_EQ(ramLiveBlocks(), liveAtStart_) << "blocks leaked";
  }
  long liveAtStart_ = 0;
};

TEST_F(RamTest, CountsLiveBlocksAndZeroFills) {
  void* a = ramAlloc(0);
  auto* z = static_cast<unsigned char*>(ramAllocZ(64));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(ramLiveBlocks(), liveAtStart_ + 2);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0) << i;
  ramFree(a);
  ramFree(z);
  ramFree(nullptr);
  EXPECT_EQ(ramLiveBlocks(), liveAtStart_);
}

TEST_F(RamTest, ResizeKeepsContentsAndNullAllocates) {
  void* block = nullptr;
  ASSERT_EQ(ramResize(&block, 4), 0u);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  ASSERT_EQ(ramResize(&block, 100000), 0u);
  EXPECT_STREQ(static_cast<char*>(block), "abc");
  ASSERT_EQ(ramResize(&block, 2), 0u);
  EXPECT_EQ(std::memcmp(block, "ab", 2), 0);
  EXPECT_EQ(ramLiveBlocks(), liveAtStart_ + 1);
  // A null slot is an error, unlike a slot that holds null, which allocates.
  EXPECT_EQ(ramResize(nullptr, 8), 1u);
  ramFree(block);
}

TEST_F(RamTest, FailNthOverMixedSequence) {
  // Steps: ramAlloc, ramAllocZ, ramResize grow, ramResize shrink (not counted), ramAlloc.
  for (long n = 0; n <= 4; ++n) {
    SCOPED_TRACE(n);
    void* resized = ramAlloc(16);
    ASSERT_NE(resized, nullptr);
    // Armed only after the 16-byte block exists, so that allocation is not counted. For n = 3, a
    // and z take the countdown from 3 to 1 and the growing resize then fails.
    ramFailNth(n);
    void* a = ramAlloc(8);
    void* z = ramAllocZ(8);
    void* before = resized;
    WvStatus grow = ramResize(&resized, 64);
    if (grow != 0) {
      EXPECT_EQ(resized, before) << "a failed resize keeps the block";
    }
    WvStatus shrink = ramResize(&resized, 8);
    void* last = ramAlloc(8);
    const long expectedFailure = n;  // 1 a, 2 z, 3 grow, 4 last; 0: none
    EXPECT_EQ(a == nullptr, expectedFailure == 1);
    EXPECT_EQ(z == nullptr, expectedFailure == 2);
    EXPECT_EQ(grow != 0, expectedFailure == 3);
    // Shrinking succeeds for every n: the block holds 64 bytes, or still 16 when the grow failed,
    // and both exceed 8.
    EXPECT_EQ(shrink, 0u);
    EXPECT_EQ(last == nullptr, expectedFailure == 4);
    EXPECT_EQ(ramFailureHappened(), expectedFailure != 0);
    // Once failed, later allocations succeed again.
    void* after = ramAlloc(8);
    EXPECT_NE(after, nullptr);
    for (void* p : {a, z, last, after, resized}) ramFree(p);
    ramFailNth(0);
  }
}

TEST_F(RamTest, FailNthFailsExactlyOnceAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  // Arms the 8000th of 16000 allocations, so the failure falls while the threads are competing for
  // the countdown.
  ramFailNth(kThreads * kPerThread / 2);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures] {
      for (int i = 0; i < kPerThread; ++i) {
        void* p = ramAlloc(16);
        if (p == nullptr) failures.fetch_add(1);
        ramFree(p);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 1);
  EXPECT_TRUE(ramFailureHappened());
}

TEST_F(RamTest, ImpossibleSizeFailsWithoutCounting) {
  // The largest size_t leaves no room for the block header, so the request is refused before
  // malloc is called.
  EXPECT_EQ(ramAlloc(static_cast<size_t>(-1)), nullptr);
  void* block = ramAlloc(4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ramResize(&block, static_cast<size_t>(-1)), 1u);
  EXPECT_NE(block, nullptr);
  ramFree(block);
}

}  // namespace
