/*
 * Checks the attribute list byte for byte and checks that its memory is accounted for. Each case
 * builds a list, compares the whole block with the expected bytes and frees it, and the count of
 * live blocks must return to where it started. A second test makes the allocation fail.
 */
#include "attribute_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kqutl16/ram.h"

namespace {

using namespace std::string_literals;

struct ListCase {
  const char* dsn;
  std::vector<const char*> pairs;
  // Needs the s suffix on its literals: a plain C string would end at the first embedded NUL.
  std::string expected;  // every byte, both closing NULs included
};

TEST(ToolAttributeList, BuildsTheNulSeparatedList) {
  const ListCase cases[] = {
      {"Sales", {}, "DSN=Sales\0\0"s},
      {"", {}, "DSN=\0\0"s},
      {"S", {"DESC=a b"}, "DSN=S\0DESC=a b\0\0"s},
      {"S", {"K=", "Database=/tmp/x.db", "PORT=5179"},
       "DSN=S\0K=\0Database=/tmp/x.db\0PORT=5179\0\0"s},
      // Values pass through byte for byte: '=', ';', braces, UTF-8, a line break.
      {"S", {"K=a=b;c{d}", "D=caf\xc3\xa9", "N=1\n2"},
       "DSN=S\0K=a=b;c{d}\0D=caf\xc3\xa9\0N=1\n2\0\0"s},
      {"a[b", {"x=1", "x=2"}, "DSN=a[b\0x=1\0x=2\0\0"s},
  };
  for (const auto& c : cases) {
    const long before = ramLiveBlocks();
    size_t size = 0;
    char* list = buildAttributeList(c.dsn, c.pairs.data(), static_cast<int>(c.pairs.size()), &size);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, size), c.expected);
    ramFree(list);
    EXPECT_EQ(ramLiveBlocks(), before);
  }
}

TEST(ToolAttributeList, AllocationFailureGivesNull) {
  const long before = ramLiveBlocks();
  const char* pairs[] = {"A=1"};
  // An arbitrary mark that shows a failed call leaves size alone.
  size_t size = 77;
  ramFailNth(1);
  EXPECT_EQ(buildAttributeList("S", pairs, 1, &size), nullptr);
  EXPECT_TRUE(ramFailureHappened());
  ramFailNth(0);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(ramLiveBlocks(), before);
}

}  // namespace
