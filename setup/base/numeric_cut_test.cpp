/*
 * Runs applyNumericCut over a table of values, each under its own system code page, because the
 * page decides whether the same bytes are a space or something else.
 */
#include "base/numeric_cut.h"

#include <gtest/gtest.h>

#include <string>

#include "os/code_page_override.h"

namespace {

struct CutCase {
  OsCodePage codePage;
  std::string value;
  std::string written;
};

TEST(NumericCut, CutsANumberFollowedByADash) {
  const CutCase cases[] = {
      {osCodePageUtf8, "15 - fifteen digits", "15"},
      {osCodePageUtf8, "32-bit", "32"},
      {osCodePageUtf8, "8\t -", "8"},
      {osCodePageUtf8, "123", "123"},
      {osCodePageUtf8, "-5", "-5"},
      {osCodePageUtf8, "12 3-4", "12 3-4"},
      {osCodePageUtf8, "", ""},
      {osCodePageUtf8, "x15-", "x15-"},
      {osCodePageUtf8, "15 ", "15 "},
      // A double-byte character behind the digits is not a dash, whatever its second byte.
      {osCodePageShiftJis, "15\x81\x2d", "15\x81\x2d"},
      {osCodePageShiftJis, "15 \x83\x2d more", "15 \x83\x2d more"},
      // The double-byte ideographic space counts as a space.
      {osCodePageShiftJis, "15\x81\x40-x", "15"},
      {osCodePageSingleByte, "15\x81\x40-x", "15\x81\x40-x"},
  };
  for (const auto& c : cases) {
    osSetSystemCodePage(c.codePage);
    std::string buffer = c.value;
    applyNumericCut(buffer.data());
    // The cut writes a NUL but leaves the string's size alone: "15 - fifteen digits" stays 19
    // bytes long, and only rereading through c_str() gives "15".
    EXPECT_EQ(std::string(buffer.c_str()), c.written) << "value: " << c.value;
  }
  // The setting outlasts the loop, so later tests would otherwise inherit the last row's
  // single-byte page.
  osSetSystemCodePage(osCodePageUtf8);
}

}  // namespace
