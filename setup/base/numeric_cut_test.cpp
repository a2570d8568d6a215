#include "base/numeric_cut.h"

#include <gtest/gtest.h>

#include <string>

#include "winui/windows.h"

namespace {

struct CutCase {
  WinuiCodePage codePage;
  std::string value;
  std::string written;
};

TEST(NumericCut, CutsANumberFollowedByADash) {
  const CutCase cases[] = {
      {winuiCodePageUtf8, "15 - fifteen digits", "15"},
      {winuiCodePageUtf8, "32-bit", "32"},
      {winuiCodePageUtf8, "8\t -", "8"},
      {winuiCodePageUtf8, "123", "123"},
      {winuiCodePageUtf8, "-5", "-5"},
      {winuiCodePageUtf8, "12 3-4", "12 3-4"},
      {winuiCodePageUtf8, "", ""},
      {winuiCodePageUtf8, "x15-", "x15-"},
      {winuiCodePageUtf8, "15 ", "15 "},
      // A double-byte character behind the digits is not a dash, whatever its second byte.
      {winuiCodePageShiftJis, "15\x81\x2d", "15\x81\x2d"},
      {winuiCodePageShiftJis, "15 \x83\x2d more", "15 \x83\x2d more"},
      // The double-byte ideographic space counts as a space.
      {winuiCodePageShiftJis, "15\x81\x40-x", "15"},
      {winuiCodePageSingleByte, "15\x81\x40-x", "15\x81\x40-x"},
  };
  for (const auto& c : cases) {
    winuiSetSystemCodePage(c.codePage);
    std::string buffer = c.value;
    applyNumericCut(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), c.written) << "value: " << c.value;
  }
  winuiSetSystemCodePage(winuiCodePageUtf8);
}

}  // namespace
