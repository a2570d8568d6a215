/*
 * Checks how errors travel through the keeper: a list is registered with setErrorList, addError
 * puts an error into the list at the chain's head, and getLastError reads the newest one back from
 * there. The fixture opens the per-task state that holds this head before a test and closes it
 * afterwards. It also compares the count of live blocks, so an error that is neither kept nor
 * deleted fails the test even when its return codes are right.
 */
#include "kqutl16/errors.h"

#include <gtest/gtest.h>

#include "kqutl16/mds.h"
#include "kqutl16/ram.h"

namespace {

class ErrorKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the task state exists, so that TearDown, which counts after closing it, also
    // covers the blocks of the state itself.
    live_ = ramLiveBlocks();
    ASSERT_EQ(mdsPerTaskInit(), 1u);
  }
  void TearDown() override {
    mdsPerTaskTerm();
    ramFailNth(0);
    EXPECT_EQ(ramLiveBlocks(), live_);
  }
  long live_ = 0;
};

TEST_F(ErrorKeeperTest, ErrorsGoToTheCurrentList) {
  auto* list = new WvErrorList(nullptr, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(WvErrorKeeper::getLastError(), nullptr);
  WvErrorKeeper::setErrorList(list);
  EXPECT_EQ(WvErrorKeeper::getLastError(), nullptr);
  EXPECT_EQ(WvErrorKeeper::addError(new WvError(1, "first")), 0u);
  EXPECT_EQ(WvErrorKeeper::addError(new WvError(2, "second")), 0u);
  ASSERT_NE(WvErrorKeeper::getLastError(), nullptr);
  EXPECT_STREQ(WvErrorKeeper::getLastError()->getErrorText(), "second");
  EXPECT_EQ(list->count(), 2u);
  // The list stays registered while it is emptied, so getLastError below reaches it and returns
  // null because its count is 0.
  list->deleteContents();
  EXPECT_EQ(list->count(), 0u);
  EXPECT_EQ(WvErrorKeeper::getLastError(), nullptr);
  WvErrorKeeper::giveUpErrorList(list);
  // The keeper takes ownership even when it fails: addError deletes the error, so the test must
  // not.
  EXPECT_EQ(WvErrorKeeper::addError(new WvError(3, "nowhere")), 1u) << "no current list";
  delete list;
}

TEST_F(ErrorKeeperTest, GiveUpRestoresThePreviousList) {
  WvErrorList outer(nullptr, 1);
  WvErrorList inner(nullptr, 1);
  WvErrorKeeper::setErrorList(&outer);
  WvErrorKeeper::addError(new WvError(1, "outer"));
  WvErrorKeeper::setErrorList(&inner);
  WvErrorKeeper::setErrorList(&inner);  // registering twice changes nothing
  WvErrorKeeper::addError(new WvError(2, "inner"));
  EXPECT_STREQ(WvErrorKeeper::getLastError()->getErrorText(), "inner");
  WvErrorKeeper::giveUpErrorList(&inner);
  EXPECT_STREQ(WvErrorKeeper::getLastError()->getErrorText(), "outer");
  WvErrorKeeper::giveUpErrorList(&inner);  // not current any more: no effect
  EXPECT_STREQ(WvErrorKeeper::getLastError()->getErrorText(), "outer");
  WvErrorKeeper::giveUpErrorList(&outer);
  EXPECT_EQ(WvErrorKeeper::getLastError(), nullptr);
}

TEST_F(ErrorKeeperTest, ListGivenUpOutOfOrderOrDestroyedLeavesNoStalePointer) {
  WvErrorList outer(nullptr, 1);
  WvErrorKeeper::setErrorList(&outer);
  {
    WvErrorList middle(nullptr, 1);
    WvErrorKeeper::setErrorList(&middle);
    {
      WvErrorList inner(nullptr, 1);
      WvErrorKeeper::setErrorList(&inner);
      // The chain is inner, middle, outer here; unlinking middle joins inner to outer and leaves
      // inner current.
      WvErrorKeeper::giveUpErrorList(&middle);  // out of order: taken out of the chain
      WvErrorKeeper::addError(new WvError(1, "inner"));
    }  // destroyed while current
    // The destructor of inner has taken it off the chain, so outer is the head and gets this
    // error, while middle stays empty.
    WvErrorKeeper::addError(new WvError(2, "after inner"));
    EXPECT_EQ(middle.count(), 0u);
  }
  EXPECT_EQ(outer.count(), 1u);
  ASSERT_NE(WvErrorKeeper::getLastError(), nullptr);
  EXPECT_STREQ(WvErrorKeeper::getLastError()->getErrorText(), "after inner");
  WvErrorKeeper::giveUpErrorList(&outer);
}

TEST_F(ErrorKeeperTest, ErrorTextsAndOutOfMemory) {
  WvError withNull(5, nullptr);
  EXPECT_STREQ(withNull.getErrorText(), "");
  ramFailNth(1);
  WvError noCopy(6, "lost");  // the text copy is the first allocation
  EXPECT_STREQ(noCopy.getErrorText(), "");
  EXPECT_EQ(noCopy.getErrorId(), 6u);

  WvErrorList list(nullptr, 1);
  WvErrorKeeper::setErrorList(&list);
  // Made before the failure is set up: the constructor allocates a one-byte copy even for a null
  // text and would otherwise use up the failure meant for the list.
  WvError* error = new WvError(7, nullptr);
  ASSERT_NE(error, nullptr);
  ramFailNth(1);  // the list's first slot array: the error is deleted, not kept
  EXPECT_EQ(WvErrorKeeper::addError(error), 1u);
  EXPECT_EQ(list.count(), 0u);
  WvErrorKeeper::giveUpErrorList(&list);
}

TEST(ErrorListTest, OwnsItsErrorsOnlyWhenAsked) {
  long live = ramLiveBlocks();
  auto* shared = new WvError(1, "kept");
  {
    // With ownsContents 0 the error must outlive the list; its text is read again after the list
    // is gone.
    WvErrorList borrowing(nullptr, 0);
    ASSERT_EQ(borrowing.add(shared), 0u);
    EXPECT_EQ(borrowing.last(), shared);
  }
  EXPECT_STREQ(shared->getErrorText(), "kept");
  {
    // Ownership passes to this list, whose destruction brings the block count back to the value
    // taken before the error was made.
    WvErrorList owning(nullptr, 1);
    ASSERT_EQ(owning.add(shared), 0u);
  }
  EXPECT_EQ(ramLiveBlocks(), live);
}

}  // namespace
