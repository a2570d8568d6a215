#include "output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ToolOutput, JsonStringsEscapeWhatJsonNeedsAndKeepUtf8) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"q\"b\\s", "\"q\\\"b\\\\s\""},
      {"line\nbreak\t\x1b", "\"line\\u000abreak\\u0009\\u001b\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Bytes that are no UTF-8: a lone continuation, an overlong form, a cut sequence.
      {"a\x80z", "\"a\\ufffdz\""},
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"\xe2\x82", "\"\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(ToolOutput, ColumnsAlignByCharactersAndShowNoControlCharacters) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  printColumns(out, {{"NAME", "VALUE"}, {"caf\xc3\xa9", "x"}, {"a\nb", ""}});
  std::fclose(out);
  const std::string text(buffer, size);
  std::free(buffer);
  EXPECT_EQ(text, "NAME  VALUE\ncaf\xc3\xa9  x\na?b\n");
}

// Cells are checked eight bytes at a time: a control byte or a non-ASCII byte is found
// in every lane of a word and in the bytes after the last whole word, and only those
// bytes change (0x20, 0x7E and bytes from 0x80 stay).
TEST(ToolOutput, EveryControlByteShowsAndWidthsCountCharactersWhereverTheyStand) {
  const std::string plain = "abcdefghijklmnopq";  // two words and one byte more
  for (size_t at = 0; at < plain.size(); ++at) {
    for (const char control : {'\x00', '\x01', '\x1f', '\x7f'}) {
      std::string text = plain, shown = plain;
      text[at] = control;
      shown[at] = '?';
      EXPECT_EQ(printable(text), shown) << at << " " << int(control);
    }
    for (const char kept : {'\x20', '\x7e', '\x80', '\x9f', '\xff'}) {
      std::string text = plain;
      text[at] = kept;
      EXPECT_EQ(printable(text), text) << at << " " << int(kept);
    }
    std::string wide = plain;  // one two-byte character in place of one letter
    wide.replace(at, 1, "\xc3\xa9");
    EXPECT_EQ(cellWidth(wide), plain.size()) << at;
  }
  EXPECT_EQ(cellWidth(""), 0u);
  EXPECT_EQ(cellWidth("a\x80z"), 3u);  // a stray byte counts once
}

// A driver's message keeps its line breaks (each further line indented); every other
// control character still shows as '?'.
TEST(ToolOutput, MessagesKeepTheirLineBreaks) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"one line", "one line"},
      {"could not connect\nIs the server running?", "could not connect\n  Is the server running?"},
      {"a\r\nb\rc", "a\n  b\n  c"},
      {"ends with a break\n", "ends with a break"},
      {"\x1b[2Jbell\a", "?[2Jbell?"},
  };
  for (const auto& c : cases) EXPECT_EQ(printableLines(c.text, "  "), c.shown) << c.text;
}

}  // namespace
