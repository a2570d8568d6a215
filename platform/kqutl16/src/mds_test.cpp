/*
 * Exercises the per-task state and per-thread data on the test's own thread and on short-lived
 * worker threads, with allocation failures and code pages set by hooks. The fixture compares the
 * live block count before and after each test, so a test has to balance its inits and terms and
 * delete the errors it makes. Workers are joined before their results are read, which orders the
 * accesses to the captured variables.
 */
#include "kqutl16/mds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "kqutl16/errors.h"
#include "kqutl16/ram.h"
#include "os/code_page_override.h"

namespace {

class MdsTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = ramLiveBlocks(); }
  void TearDown() override {
    ramFailNth(0);
    osSetSystemCodePage(savedCodePage_);
    EXPECT_EQ(ramLiveBlocks(), live_);
  }
  long live_ = 0;
  // Read while the fixture is constructed, before a test body can override the code page, so
  // TearDown puts back the original value.
  OsCodePage savedCodePage_ = osSystemCodePage();
};

TEST_F(MdsTest, TaskStateNestsAndIsReleasedByTheLastTerm) {
  EXPECT_EQ(mdsPerTaskInit(), 1u);
  EXPECT_EQ(ramLiveBlocks(), live_ + 1) << "the task state comes from ramAlloc";
  EXPECT_EQ(mdsPerTaskInit(), 1u);
  EXPECT_EQ(ramLiveBlocks(), live_ + 1);
  mdsPerTaskTerm();
  EXPECT_EQ(ramLiveBlocks(), live_ + 1);
  mdsPerTaskTerm();
  EXPECT_EQ(ramLiveBlocks(), live_);
  mdsPerTaskTerm();  // an unmatched term is harmless
  EXPECT_EQ(ramLiveBlocks(), live_);
}

TEST_F(MdsTest, InitFailsWhenTheStateCannotBeAllocated) {
  ramFailNth(1);
  EXPECT_EQ(mdsPerTaskInit(), 0u);
  EXPECT_TRUE(ramFailureHappened());
  // Succeeds because only one allocation was made to fail. The single term below balances it, as
  // the failed init left no nesting count behind.
  EXPECT_EQ(mdsPerTaskInit(), 1u);
  mdsPerTaskTerm();
}

TEST_F(MdsTest, TaskStateIsPerThread) {
  ASSERT_EQ(mdsPerTaskInit(), 1u);
  WvErrorList list(nullptr, 1);
  WvErrorKeeper::setErrorList(&list);
  // A non-null start value, so the null expected below can only come from the other thread's call.
  WvError* seenByOtherThread = reinterpret_cast<WvError*>(1);
  unsigned int otherAdd = 0;
  std::thread other([&] {
    seenByOtherThread = WvErrorKeeper::getLastError();
    otherAdd = WvErrorKeeper::addError(new WvError(1, "elsewhere"));  // no task: deleted
  });
  other.join();
  EXPECT_EQ(seenByOtherThread, nullptr);
  EXPECT_EQ(otherAdd, 1u);
  EXPECT_EQ(list.count(), 0u);
  WvErrorKeeper::giveUpErrorList(&list);
  mdsPerTaskTerm();
}

TEST_F(MdsTest, ThreadThatEndsInsideATaskLeaksNothing) {
  // The missing term is deliberate: the thread ends at nesting 1, and the key's destructor must
  // free the state before join returns. TearDown's block count is the check.
  std::thread worker([] { EXPECT_EQ(mdsPerTaskInit(), 1u); });
  worker.join();
}

TEST_F(MdsTest, CodePageModeFollowsTheSystemCodePage) {
  struct Case {
    OsCodePage codePage;
    int mode;
  };
  const Case cases[] = {
      {osCodePageUtf8, mdsModeUtf8},          {osCodePageSingleByte, mdsModeNone},
      {osCodePageShiftJis, mdsModeDoubleByte}, {osCodePageGbk, mdsModeDoubleByte},
      {osCodePageBig5, mdsModeDoubleByte},     {osCodePageEucKr, mdsModeDoubleByte},
  };
  for (const Case& c : cases) {
    osSetSystemCodePage(c.codePage);
    EXPECT_EQ(mdsCodePageModeOfThread(), c.mode) << c.codePage;
    EXPECT_EQ(reinterpret_cast<intptr_t>(mdsGetPerThreadData(mdsCodePageMode)), c.mode) << c.codePage;
  }
  osSetSystemCodePage(osCodePageSingleByte);
  EXPECT_EQ(mdsGetPerThreadData(mdsCodePageMode), nullptr) << "the single-byte mode is null";
}

TEST_F(MdsTest, ErrorFactoryIsPerThreadAndMakesErrors) {
  auto* factory = static_cast<WvErrorFactory*>(mdsGetPerThreadData(mdsErrorFactory));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(mdsGetPerThreadData(mdsErrorFactory), factory);
  void* otherThreads = nullptr;
  std::thread other([&] { otherThreads = mdsGetPerThreadData(mdsErrorFactory); });
  other.join();
  EXPECT_NE(otherThreads, nullptr);
  // Compares addresses only; the other factory's thread-local storage ended with its thread and
  // must not be dereferenced.
  EXPECT_NE(otherThreads, factory);
  EXPECT_EQ(mdsGetPerThreadData(3), nullptr);

  WvError* error = factory->makeError(20170, "no translator", 0, 0, 0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorId(), 20170u);
  EXPECT_STREQ(error->getErrorText(), "no translator");
  delete error;

  ramFailNth(1);
  EXPECT_EQ(factory->makeError(1, "x", 0, 0, 0), nullptr);
}

}  // namespace
