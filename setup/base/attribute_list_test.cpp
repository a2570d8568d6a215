/*
 * Exercises the two steps in the order the parser's input takes: scannedLength measures the list,
 * then dropParenthesisedElement takes that length and may hand back a shorter copy. Lists hold
 * NULs between elements, so results are compared as bytes of a given length, not as C strings.
 */
#include "base/attribute_list.h"

#include <gtest/gtest.h>

#include <string>

#include "kqutl16/ram.h"

namespace {

// Each element brings its own NUL and one more closes the list, so {"DSN=a"} becomes 7 bytes with
// a scanned length of 5.
std::string list(std::initializer_list<std::string> elements) {
  std::string s;
  for (const auto& e : elements) s += e + std::string(1, '\0');
  s.push_back('\0');
  return s;
}

TEST(ScannedLength, StopsAtTheDoubleNulOrAtTheLimit) {
  EXPECT_EQ(scannedLength(list({"DSN=a"}).c_str()), 5u);
  EXPECT_EQ(scannedLength(list({"DSN=a", "X=1"}).data()), 9u);
  EXPECT_EQ(scannedLength(std::string(2, '\0').data()), 0u);
  std::string longList = std::string(3000, 'x') + std::string(2, '\0');
  EXPECT_EQ(scannedLength(longList.data()), kScanLimit);
  // The pair sits at positions 2047 and 2048: the last start the scan tries, with its second NUL
  // just beyond the limit.
  std::string atEdge = std::string(2047, 'x') + std::string(2, '\0');
  EXPECT_EQ(scannedLength(atEdge.data()), 2047u);
}

struct DropCase {
  std::string input;
  std::string expected;  // the list the parser gets (without the closing double NUL)
};

TEST(DropParenthesisedElement, DropsOnlyAWholeParenthesisedSecondElement) {
  // In the first row the length is 30 and the element has 10 bytes; they go together with one NUL,
  // leaving 30 - 10 - 1 = 19.
  const DropCase cases[] = {
      {list({"DSN=a", "(old name)", "Description=d"}), std::string("DSN=a\0Description=d", 19)},
      {list({"DSN=a", "()"}), "DSN=a"},
      {list({"DSN=a", "(", "Description=d"}), std::string("DSN=a\0(\0Description=d", 21)},
      {list({"DSN=a", "(no close", "X=1"}), std::string("DSN=a\0(no close\0X=1", 19)},
      {list({"DSN=a", "x(y)", "X=1"}), std::string("DSN=a\0x(y)\0X=1", 14)},
      {list({"DSN=a", "X=1", "(third)"}), std::string("DSN=a\0X=1\0(third)", 17)},
      {list({"DSN=a"}), "DSN=a"},
      {list({"(first)", "X=1"}), std::string("(first)\0X=1", 11)},
  };
  for (const auto& c : cases) {
    size_t length = scannedLength(c.input.data());
    char* copy = nullptr;
    ASSERT_TRUE(dropParenthesisedElement(c.input.data(), &length, &copy));
    // A null copy means that nothing was dropped and the caller's list is still the one to parse.
    const char* parsed = copy ? copy : c.input.data();
    EXPECT_EQ(std::string(parsed, length), c.expected) << c.input;
    if (copy) {
      EXPECT_EQ(copy[length], '\0');
      EXPECT_EQ(copy[length + 1], '\0');
    }
    ramFree(copy);
  }
}

TEST(DropParenthesisedElement, AnElementReachingPastTheScannedBytesIsKept) {
  // No NUL follows the '(' within the 2048 scanned bytes, so the element's end is unknown and the
  // list is kept.
  std::string input = std::string("DSN=a\0(", 7) + std::string(2100, 'x') + ")" + std::string(2, '\0');
  size_t length = scannedLength(input.data());
  ASSERT_EQ(length, kScanLimit);
  char* copy = nullptr;
  ASSERT_TRUE(dropParenthesisedElement(input.data(), &length, &copy));
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(length, kScanLimit);
}

TEST(DropParenthesisedElement, ReportsAFailedCopy) {
  std::string input = list({"DSN=a", "(x)", "Y=1"});
  size_t length = scannedLength(input.data());
  char* copy = nullptr;
  // An unchanged block count shows that the failed call left nothing allocated.
  long live = ramLiveBlocks();
  ramFailNth(1);
  EXPECT_FALSE(dropParenthesisedElement(input.data(), &length, &copy));
  ramFailNth(0);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(ramLiveBlocks(), live);
}

}  // namespace
