// Tests of the strict UTF-8 decoder and the encoder.
#include "os/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct DecodeCase {
  const char* bytes;  // the text decoded from its first byte
  size_t size;        // 0: strlen(bytes)
  OsUtf8Status status;
  uint32_t codePoint;
  size_t length;
};

TEST(Utf8, DecodesShortestFormsAndRefusesEverythingElse) {
  const DecodeCase cases[] = {
      {"A", 0, osUtf8Ok, 'A', 1},
      {"", 1, osUtf8Ok, 0, 1},  // NUL is a character of its own
      {"\x7F", 0, osUtf8Ok, 0x7F, 1},
      {"\xC2\x80", 0, osUtf8Ok, 0x80, 2},
      {"\xC3\xA9z", 0, osUtf8Ok, 0xE9, 2},
      {"\xDF\xBF", 0, osUtf8Ok, 0x7FF, 2},
      {"\xE0\xA0\x80", 0, osUtf8Ok, 0x800, 3},
      {"\xE6\x97\xA5", 0, osUtf8Ok, 0x65E5, 3},
      {"\xED\x9F\xBF", 0, osUtf8Ok, 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0, osUtf8Ok, 0xE000, 3},  // just above them
      {"\xEF\xBF\xBF", 0, osUtf8Ok, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0, osUtf8Ok, 0x10000, 4},
      {"\xF0\x9F\x98\x80", 0, osUtf8Ok, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0, osUtf8Ok, 0x10FFFF, 4},
      // Bytes that never start a character: one byte each.
      {"\x80", 0, osUtf8BadByte, 0xFFFD, 1},
      {"\xBF\x80", 0, osUtf8BadByte, 0xFFFD, 1},
      {"\xC0\x80", 0, osUtf8BadByte, 0xFFFD, 1},
      {"\xC1\xBF", 0, osUtf8BadByte, 0xFFFD, 1},
      {"\xF5\x80\x80\x80", 0, osUtf8BadByte, 0xFFFD, 1},
      {"\xFF", 0, osUtf8BadByte, 0xFFFD, 1},
      // Overlong forms: the whole sequence.
      {"\xE0\x80\x80", 0, osUtf8Overlong, 0xFFFD, 3},
      {"\xE0\x9F\xBF", 0, osUtf8Overlong, 0xFFFD, 3},
      {"\xF0\x80\x80\x80", 0, osUtf8Overlong, 0xFFFD, 4},
      {"\xF0\x8F\xBF\xBF", 0, osUtf8Overlong, 0xFFFD, 4},
      // Surrogates and values beyond Unicode.
      {"\xED\xA0\x80", 0, osUtf8Surrogate, 0xFFFD, 3},
      {"\xED\xBF\xBF", 0, osUtf8Surrogate, 0xFFFD, 3},
      {"\xF4\x90\x80\x80", 0, osUtf8BeyondUnicode, 0xFFFD, 4},
      {"\xF4\xBF\xBF\xBF", 0, osUtf8BeyondUnicode, 0xFFFD, 4},
      // Cut short by the end of the bytes or by a byte that does not continue: the lead
      // and the continuation bytes there are.
      {"\xC3", 0, osUtf8Incomplete, 0xFFFD, 1},
      {"\xE6\x97", 0, osUtf8Incomplete, 0xFFFD, 2},
      {"\xE6\x97\xA5", 2, osUtf8Incomplete, 0xFFFD, 2},  // the size ends it, not the NUL
      {"\xF0\x9F\x98", 0, osUtf8Incomplete, 0xFFFD, 3},
      {"\xE6" "A", 0, osUtf8Incomplete, 0xFFFD, 1},
      {"\xF0\x9F" "A", 0, osUtf8Incomplete, 0xFFFD, 2},
      {"\xC3\xC3\xA9", 0, osUtf8Incomplete, 0xFFFD, 1},
  };
  for (const DecodeCase& c : cases) {
    const size_t size = c.size != 0 ? c.size : std::strlen(c.bytes);
    OsUtf8Char decoded;
    std::string shown;
    for (size_t i = 0; i < size; ++i) shown += std::to_string(static_cast<unsigned char>(c.bytes[i])) + " ";
    EXPECT_EQ(osDecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes), size, &decoded), c.status) << shown;
    EXPECT_EQ(decoded.codePoint, c.codePoint) << shown;
    EXPECT_EQ(decoded.length, c.length) << shown;
  }
}

TEST(Utf8, EncodesEveryScalarValueSoThatItDecodesBack) {
  // Every scalar value goes through the encoder and back; the lengths change where the
  // forms do.
  for (uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    unsigned char bytes[kOsUtf8MaxLength];
    const size_t length = osEncodeUtf8(codePoint, bytes);
    const size_t expected = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    ASSERT_EQ(length, expected) << codePoint;
    OsUtf8Char decoded;
    ASSERT_EQ(osDecodeUtf8(bytes, length, &decoded), osUtf8Ok) << codePoint;
    ASSERT_EQ(decoded.codePoint, codePoint);
    ASSERT_EQ(decoded.length, length);
  }
}

TEST(Utf8, EncodesNothingForWhatIsNoCharacter) {
  struct Case {
    uint32_t codePoint;
    const char* expected;
  };
  const Case cases[] = {
      {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, ""},       {0xDFFF, ""},              {0x110000, ""},
      {0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    unsigned char bytes[kOsUtf8MaxLength] = {0xAA, 0xAA, 0xAA, 0xAA};
    const size_t length = osEncodeUtf8(c.codePoint, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), c.expected) << c.codePoint;
    if (length == 0) {
      EXPECT_EQ(bytes[0], 0xAA) << "nothing written for " << c.codePoint;
    }
  }
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
  struct Case {
    const char* text;
    size_t limit;
    size_t expected;
  };
  const Case cases[] = {
      {"abc", 5, 3},                    // fits
      {"abc", 3, 3},                    // fits exactly
      {"abcdef", 4, 4},                 // ASCII cuts anywhere
      {"ab\xC3\xA9", 3, 2},             // not inside a two-byte character
      {"ab\xC3\xA9z", 4, 4},            // right after it
      {"\xE6\x97\xA5\xE6\x97\xA5", 5, 3},
      {"\xF0\x9F\x98\x80", 3, 0},       // nothing of a character that does not fit
      {"\xE6\x97\xA5", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(osUtf8CutLength(c.text, std::strlen(c.text), c.limit), c.expected) << c.text << " to " << c.limit;
  }
}

}  // namespace
