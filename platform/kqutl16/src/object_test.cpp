/*
 * Exercises the object base class, the array, the two text classes and the sorter on top of the
 * ram allocator. The fixture notes the number of live blocks before a test and compares it
 * afterwards, so each test is also a leak check. ramFailNth makes a coming allocation fail, which
 * lets the tests look at the state left by a failure. Counted adds to two global counters as its
 * objects come and go, and the fixture resets them before each test.
 */
#include "kqutl16/object.h"

#include <gtest/gtest.h>

#include <string>

#include "kqutl16/classes.h"
#include "kqutl16/ram.h"

namespace {

int constructed = 0;
int destroyed = 0;

class Counted : public WvObject {
 public:
  explicit Counted(int key) : key_(key) { ++constructed; }
  ~Counted() override { ++destroyed; }
  // The cast is unchecked, so a Counted may only be compared with another Counted.
  int compare(const WvObject& other) const override {
    int otherKey = static_cast<const Counted&>(other).key_;
    return key_ < otherKey ? -1 : (key_ > otherKey ? 1 : 0);
  }
  int key() const { return key_; }

 private:
  int key_;
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    constructed = destroyed = 0;
    live_ = ramLiveBlocks();
  }
  void TearDown() override {
    // Disarms a failure that a test set up but did not use, so it cannot hit the next test.
    ramFailNth(0);
    EXPECT_EQ(ramLiveBlocks(), live_);
  }
  long live_ = 0;
};

TEST_F(ObjectTest, NewUsesTheAllocatorAndYieldsNullWhenOutOfMemory) {
  ramFailNth(1);
  Counted* none = new Counted(1);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(constructed, 0) << "no constructor runs on a failed allocation";
  Counted* one = new Counted(2);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(ramLiveBlocks(), live_ + 1);
  delete one;
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, ArrayGrowsAndDeletesOwnedContents) {
  {
    WvArray owning(1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(owning.add(new Counted(i)), 0u);
    EXPECT_EQ(owning.count(), 100u);
    EXPECT_EQ(static_cast<Counted*>(owning.at(57))->key(), 57);
    EXPECT_EQ(owning.at(100), nullptr);
    owning.deleteContents();
    EXPECT_EQ(destroyed, 100);
    EXPECT_EQ(owning.count(), 0u);
    ASSERT_EQ(owning.add(new Counted(7)), 0u);
  }
  EXPECT_EQ(destroyed, 101) << "an owning array deletes what it holds";

  // Lives on the stack, so an array that deleted it would be wrong; its own destructor runs only
  // after the last check of destroyed.
  Counted kept(1);
  {
    WvArray borrowing;
    ASSERT_EQ(borrowing.add(&kept), 0u);
    // With the one before, these seven fill the first capacity of 8 exactly, so the next add has
    // to grow.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(borrowing.add(&kept), 0u);
    ramFailNth(1);
    EXPECT_EQ(borrowing.add(&kept), 1u) << "the ninth element needs growth, which fails";
    EXPECT_EQ(borrowing.count(), 8u);
  }
  EXPECT_EQ(destroyed, 101);
}

TEST_F(ObjectTest, StringConcatenates) {
  WvString text;
  EXPECT_STREQ(text.text(), "");
  EXPECT_EQ(text.concat("DSN="), 0u);
  // The explicit length carries the bytes past the embedded NUL: 4 + 7 gives 11.
  EXPECT_EQ(text.concat("abc\0def", 7), 0u);
  EXPECT_EQ(text.length(), 11u);
  EXPECT_EQ(text.concat(nullptr), 0u);
  EXPECT_EQ(text.concat(text.text(), 3), 0u) << "appending its own bytes";
  EXPECT_EQ(std::string(text.text(), text.length()), std::string("DSN=abc\0defDSN", 14));
  // Each round appends the whole text to itself, so 14 bytes double six times to 896, with the
  // source moving whenever the block grows.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(text.concat(text.text(), text.length()), 0u);
  EXPECT_EQ(text.length(), 14u * 64);

  ramFailNth(1);
  // Long enough to force a resize, which is the allocation that has been set to fail.
  std::string big(5000, 'x');
  EXPECT_EQ(text.concat(big.c_str()), 1u);
  EXPECT_EQ(text.length(), 14u * 64) << "unchanged after a failure";
}

TEST_F(ObjectTest, SubStringAndStringCompareBytes) {
  WvString hello;
  ASSERT_EQ(hello.concat("hello"), 0u);
  struct Case {
    WvSubString a;
    int sign;  // of a.compare(hello)
  };
  // The "hello world" case is equal because only its first 5 bytes belong to the substring;
  // "Hello" is lower because 'H' is below 'h' as a byte.
  const Case cases[] = {
      {WvSubString("hello", 5), 0},     {WvSubString("hello world", 5), 0},
      {WvSubString("hell", 4), -1},     {WvSubString("hello!", 6), 1},
      {WvSubString("Hello", 5), -1},    {WvSubString(nullptr, 0), -1},
  };
  for (const Case& c : cases) {
    int order = c.a.compare(hello);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << std::string(c.a.data() ? c.a.data() : "", c.a.length());
    int reverse = hello.compare(c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
  }
}

TEST_F(ObjectTest, SortOrdersByCompare) {
  // Two keys are equal, hence the checks with <= and >= below.
  Counted a(3), b(1), c(2), d(1);
  for (int descending : {0, 1}) {
    WvObject* items[] = {&a, &b, nullptr, &c, &d};
    WvSort(descending).sort(items, 5);
    // Starts outside the range of the keys, so the first item passes in either direction.
    int previous = descending ? 1000 : -1000;
    int nulls = 0;
    for (WvObject* item : items) {
      if (item == nullptr) {
        ++nulls;
        continue;
      }
      int key = static_cast<Counted*>(item)->key();
      EXPECT_TRUE(descending ? key <= previous : key >= previous) << descending;
      previous = key;
    }
    EXPECT_EQ(nulls, 1);
    // Lowest means first when ascending and last when descending.
    EXPECT_EQ(descending ? items[4] : items[0], nullptr) << "null sorts lowest";
  }
}

}  // namespace
