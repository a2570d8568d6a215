// Tests of IsDBCSLeadByte: the lead bytes of the system code page.
#include <gtest/gtest.h>

#include "os/code_page.h"
#include "os/code_page_override.h"
#include "winui/windows.h"

namespace {

// Checks which byte values IsDBCSLeadByte reports as lead bytes under each code page listed in the
// table. The system code page is state shared by the whole process, so the fixture saves it before
// a test and puts it back afterwards, also when an expectation fails.
class LeadByteTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = osSystemCodePage(); }
  void TearDown() override { osSetSystemCodePage(saved_); }
  OsCodePage saved_ = osCodePageSingleByte;
};

TEST_F(LeadByteTest, LeadBytesFollowTheSystemCodePage) {
  struct Case {
    OsCodePage codePage;
    BYTE value;
    BOOL expected;
  };
  // The values sit on both sides of each range's ends. Shift_JIS has two ranges, 0x81 to 0x9F and
  // 0xE0 to 0xFC, so 0xA0 and 0xDF probe the gap between them. UTF-8 has no lead bytes in this
  // sense, even for 0xC3 and 0xE6.
  const Case cases[] = {
      {osCodePageShiftJis, 0x40, FALSE}, {osCodePageShiftJis, 0x80, FALSE},
      {osCodePageShiftJis, 0x81, TRUE},  {osCodePageShiftJis, 0x9F, TRUE},
      {osCodePageShiftJis, 0xA0, FALSE}, {osCodePageShiftJis, 0xDF, FALSE},
      {osCodePageShiftJis, 0xE0, TRUE},  {osCodePageShiftJis, 0xFC, TRUE},
      {osCodePageShiftJis, 0xFD, FALSE}, {osCodePageShiftJis, 0xFF, FALSE},
      {osCodePageGbk, 0x80, FALSE},      {osCodePageGbk, 0x81, TRUE},
      {osCodePageGbk, 0xA0, TRUE},       {osCodePageGbk, 0xFE, TRUE},
      {osCodePageGbk, 0xFF, FALSE},
      {osCodePageBig5, 0x80, FALSE},     {osCodePageBig5, 0x81, TRUE},
      {osCodePageBig5, 0xFE, TRUE},      {osCodePageBig5, 0xFF, FALSE},
      {osCodePageEucKr, 0x80, FALSE},    {osCodePageEucKr, 0x81, TRUE},
      {osCodePageEucKr, 0xFE, TRUE},     {osCodePageEucKr, 0xFF, FALSE},
      {osCodePageUtf8, 0x81, FALSE},     {osCodePageUtf8, 0xC3, FALSE},
      {osCodePageUtf8, 0xE6, FALSE},
      {osCodePageSingleByte, 0x81, FALSE}, {osCodePageSingleByte, 0xE0, FALSE},
  };
  for (const Case& c : cases) {
    osSetSystemCodePage(c.codePage);
    EXPECT_EQ(osSystemCodePage(), c.codePage);
    EXPECT_EQ(IsDBCSLeadByte(c.value), c.expected)
        << "code page " << c.codePage << ", byte " << static_cast<int>(c.value);
  }
}

}  // namespace
