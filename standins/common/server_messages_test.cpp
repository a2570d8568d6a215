// Message tokens in the session block, token insertion, and the code-to-record rule of
// the error message files.
#include "server_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The cases take both ends of each range and the codes just outside them, where an error of one
// would show.
TEST(MessageRecordTest, CodesGoToTheirFileAndRecord) {
  struct Case {
    int32_t code;
    const char* file;
    int32_t record;
  } cases[] = {
      {-1, "HYVRES.ERR", 0},      {-399, "HYVRES.ERR", 398},  {-400, nullptr, -1},
      {-650, nullptr, -1},        {-651, "HYVNET.ERR", 0},    {-1198, "HYVNET.ERR", 547},
      {-1199, nullptr, -1},       {-3000, nullptr, -1},       {-3001, "HYVMF.ERR", 0},
      {-4000, "HYVMF.ERR", 999},  {-4998, "HYVMF.ERR", 1997}, {-4999, nullptr, -1},
      {-29999, nullptr, -1},      {-30000, "HYVMF.ERR", 999}, {-31999, "HYVMF.ERR", 2998},
      {-32000, nullptr, -1},      {0, nullptr, -1},           {5, nullptr, -1},
  };
  for (const Case& c : cases) {
    MessageRecordPlace place{};
    EXPECT_EQ(messageRecordFor(c.code, place), c.file != nullptr) << c.code;
    // The record is checked for refused codes too: messageRecordFor must set it to -1 and not
    // leave the caller's value.
    EXPECT_EQ(place.record, c.record) << c.code;
    if (c.file != nullptr) {
      EXPECT_STREQ(place.fileName, c.file) << c.code;
    }
  }
}

TEST(MessageTokensTest, SeparatesWithFFAndZeroFillsTheField) {
  HyvSessionBlock session{};
  // A non-zero fill, so that the zeros expected below can only come from setMessageTokens.
  std::memset(&session, 0x55, sizeof session);
  const char* tokens[] = {"A", "", "CCC"};
  setMessageTokens(&session, -5, tokens, 3);
  EXPECT_EQ(session.lastResult, -5);
  // The literal is split after \xFF because the C that follows is a hex digit and would be read as
  // part of the escape. The empty middle token shows as two separators in a row.
  EXPECT_EQ(std::string(session.messageTokens, 7), std::string("A\xFF\xFF" "CCC\0", 7));
  for (size_t i = 6; i < sizeof session.messageTokens; ++i) EXPECT_EQ(session.messageTokens[i], 0) << i;
  // The bytes around the field are not touched.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&session)[59], 0x55);
  // The 70-byte field lies at offsets 60 to 129, so 59 and 130 are its direct neighbours.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&session)[130], 0x55);
}

TEST(MessageTokensTest, CutsAtTheFieldAndReplacesSeparatorBytes) {
  HyvSessionBlock session{};
  std::string first(60, 'x');
  // Split so that the escape ends before c, which is also a hex digit.
  std::string second = "ab\xFF" "cdefghijkl";
  const char* tokens[] = {first.c_str(), second.c_str(), "never"};
  setMessageTokens(&session, -1, tokens, 3);
  std::string field(session.messageTokens, sizeof session.messageTokens);
  // 60 characters, one separator and 9 characters of the second token make 70. The third token
  // finds no room, not even for its separator.
  EXPECT_EQ(field, first + "\xFF" + "ab?cdefgh");
}

// Covers more insertion points than tokens, none at all, a lone % at the end, and buffers that are
// too small. With size 8 seven characters and the NUL fit; with size 1 only the NUL does.
TEST(InsertTokensTest, FillsInsertionPointsInOrder) {
  const char* tokens[] = {"one", "two"};
  struct Case {
    const char* format;
    size_t size;
    const char* expected;
  } cases[] = {
      {"A %s B %s C", 64, "A one B two C"},
      {"%s%s%s!", 64, "onetwo!"},        // a third point without a token is empty
      {"no points", 64, "no points"},
      {"100%d %x %", 64, "100%d %x %"},  // only %s is an insertion point
      {"A %s B %s C", 8, "A one B"},     // cut to the buffer with its NUL
      {"%s", 1, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    size_t length = insertTokens(c.format, tokens, 2, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.format;
    // The returned length is that of the cut text, not the length the full text would have had.
    EXPECT_EQ(length, std::strlen(c.expected));
  }
}

}  // namespace
