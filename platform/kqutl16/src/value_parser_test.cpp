/*
 * Runs attribute lists through WvValueParser and checks which value a keyword yields and which
 * inputs initialize refuses. Tests build a WvSubString over bytes they own, construct the parser,
 * call initialize and only then look keywords up, because the index does not exist before that
 * call. Values come back as pointers into the caller's bytes, so the list has to outlive the
 * parser. The last test also compares the count of live ram blocks before and after each parser.
 */
#include "kqutl16/parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kqutl16/ram.h"

namespace {

using namespace std::string_literals;

// The value the parser gives for keyword in list (the bytes exactly as given), or none.
std::optional<std::string> valueOf(const std::string& list, const char* keyword) {
  WvSubString text(list.data(), list.size());
  WvValueParser parser(text, 0, nullptr, 0);
  EXPECT_EQ(parser.initialize(), 0u);
  const WvSubString* value = parser.getAttributeValue(keyword);
  if (value == nullptr) return std::nullopt;
  // The copy is made while the parser is alive, since value points at an element of its index,
  // which the destructor frees.
  return std::string(value->data(), value->length());
}

TEST(ValueParserTest, FindsValuesByTheRulesOfAttributeLists) {
  struct Case {
    std::string list;
    const char* keyword;
    // nullopt stands for a null result, while an empty string stands for a keyword that is present
    // with no value.
    std::optional<std::string> expected;
  };
  // The s suffix keeps the embedded NUL bytes; a plain literal converted to std::string would end
  // at the first one.
  const Case cases[] = {
      {"DSN=sales\0Description=Sales data\0\0"s, "DSN", "sales"},
      {"DSN=sales\0Description=Sales data\0\0"s, "Description", "Sales data"},
      {"DSN=sales\0\0"s, "dsn", "sales"},                       // keywords ignore case
      {"dsn=sales\0\0"s, "DSN", "sales"},
      {"DSN=first\0DSN=second\0\0"s, "DSN", "first"},           // the first one wins
      {"dsn=first\0DSN=second\0\0"s, "DSN", "first"},
      {"UID=\0\0"s, "UID", ""},                                 // an empty value is a value
      {"NoEquals\0DSN=x\0\0"s, "NoEquals", std::nullopt},       // no '=': ignored
      {"NoEquals\0DSN=x\0\0"s, "DSN", "x"},
      {"\0\0DSN=x\0\0"s, "DSN", "x"},                           // empty elements skipped
      {" DSN = x \0\0"s, "DSN", std::nullopt},                  // nothing is trimmed
      {" DSN = x \0\0"s, " DSN ", " x "},
      {"A=b=c\0\0"s, "A", "b=c"},                               // the first '=' separates
      {"DSN=x"s, "DSN", "x"},                                   // no trailing NUL
      {"DSN=x\0PWD"s, "PWD", std::nullopt},
      {"DSN=x\0\0"s, "DS", std::nullopt},                       // no prefix matches
      {"DS=x\0\0"s, "DSN", std::nullopt},
      {""s, "DSN", std::nullopt},
      {"K=\xC3\xA9t\xC3\xA9\0\0"s, "K", "\xC3\xA9t\xC3\xA9"s},  // bytes pass unchanged
      {"\xC3\x89=1\0\0"s, "\xC3\xA9", std::nullopt},            // case folding is ASCII only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list) + " / " + c.keyword);
    EXPECT_EQ(valueOf(c.list, c.keyword), c.expected);
  }
}

TEST(ValueParserTest, ValuesReferToTheCallersBytes) {
  const std::string list = "DSN=abc\0\0"s;
  WvSubString text(list.data(), list.size());
  WvValueParser parser(text, 0, nullptr, 0);
  ASSERT_EQ(parser.initialize(), 0u);
  const WvSubString* value = parser.getAttributeValue("DSN");
  ASSERT_NE(value, nullptr);
  // "DSN=" takes four bytes, so the value starts at offset 4 of the list itself and not in a copy.
  EXPECT_EQ(value->data(), list.data() + 4);
  EXPECT_EQ(value->length(), 3u);
  EXPECT_EQ(parser.getAttributeValue(nullptr), nullptr);
}

TEST(ValueParserTest, StopsAtTheSubstringLength) {
  // The substring covers "DSN=ab" only; the bytes behind it must not be looked at.
  const std::string list = "DSN=abcdef\0X=1\0\0"s;
  // No NUL lies within these six bytes, so the element ends at the length: four bytes of "DSN="
  // and two of value.
  WvSubString text(list.data(), 6);
  WvValueParser parser(text, 0, nullptr, 0);
  ASSERT_EQ(parser.initialize(), 0u);
  const WvSubString* value = parser.getAttributeValue("DSN");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value->data(), value->length()), "ab");
  EXPECT_EQ(parser.getAttributeValue("X"), nullptr);
}

TEST(ValueParserTest, LongListOfManyElements) {
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + '\0';
  // This repeats a keyword already in the list. The lookup still gives 17 * 7 = 119, as the
  // earlier element wins.
  list += "Key17=again"s + '\0' + '\0';
  EXPECT_EQ(valueOf(list, "key4999"), "34993");
  EXPECT_EQ(valueOf(list, "KEY17"), "119");
  EXPECT_EQ(valueOf(list, "Key5000"), std::nullopt);
}

TEST(ValueParserTest, WrongArgumentsAndNullTextFail) {
  WvSubString text("A=1", 3);
  struct Case {
    int options;
    void* reserved;
    int flags;
    WvStatus expected;
  };
  int dummy = 0;
  // The text is valid in each row, so a status of 1 can come only from the one argument that
  // differs from 0, null, 0.
  const Case cases[] = {{0, nullptr, 0, 0}, {1, nullptr, 0, 1}, {0, &dummy, 0, 1}, {0, nullptr, 2, 1}};
  for (const Case& c : cases) {
    WvValueParser parser(text, c.options, c.reserved, c.flags);
    EXPECT_EQ(parser.initialize(), c.expected);
  }
  // Null bytes with a nonzero length are an error, but null with length 0 counts as an empty list.
  WvValueParser nullText(WvSubString(nullptr, 4), 0, nullptr, 0);
  EXPECT_EQ(nullText.initialize(), 1u);
  WvValueParser empty(WvSubString(nullptr, 0), 0, nullptr, 0);
  EXPECT_EQ(empty.initialize(), 0u);
  EXPECT_EQ(empty.getAttributeValue("A"), nullptr);
}

TEST(ValueParserTest, AllocationFailureReportsOneAndLeaksNothing) {
  const std::string list = "DSN=x\0A=1\0\0"s;
  long live = ramLiveBlocks();
  // Each round makes a later allocation fail, until a round completes with no failure and so
  // covers the successful path too.
  for (long n = 1;; ++n) {
    ramFailNth(n);
    auto* parser = new WvValueParser(WvSubString(list.data(), list.size()), 0, nullptr, 0);
    // Here the parser's own allocation failed, so there is nothing to initialize or delete.
    if (parser == nullptr) {
      ASSERT_TRUE(ramFailureHappened());
      continue;
    }
    WvStatus status = parser->initialize();
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(status, failed ? 1u : 0u) << n;
    if (!failed) {
      const WvSubString* value = parser->getAttributeValue("a");
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(std::string(value->data(), value->length()), "1");
    }
    delete parser;
    // This must hold after a failed initialize as well, where the destructor finds a null index
    // and a count of zero.
    EXPECT_EQ(ramLiveBlocks(), live);
    if (!failed) break;
  }
}

}  // namespace
