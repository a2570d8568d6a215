// Tests of the code-page mapping, the environment's code page and IsDBCSLeadByte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "code_page.h"
#include "winui/windows.h"

namespace {

TEST(CodePage, CodesetNamesMapToCodePages) {
  struct Case {
    const char* codeset;
    WinuiCodePage expected;
  };
  const Case cases[] = {
      {"UTF-8", winuiCodePageUtf8},         {"utf8", winuiCodePageUtf8},
      {"SHIFT_JIS", winuiCodePageShiftJis}, {"SJIS", winuiCodePageShiftJis},
      {"Shift-JIS", winuiCodePageShiftJis}, {"CP932", winuiCodePageShiftJis},
      {"GBK", winuiCodePageGbk},            {"GB18030", winuiCodePageGbk},
      {"GB2312", winuiCodePageGbk},         {"CP936", winuiCodePageGbk},
      {"EUC-CN", winuiCodePageGbk},         {"BIG5", winuiCodePageBig5},
      {"BIG5-HKSCS", winuiCodePageBig5},    {"CP950", winuiCodePageBig5},
      {"EUC-KR", winuiCodePageEucKr},       {"CP949", winuiCodePageEucKr},
      {"UHC", winuiCodePageEucKr},
      {"ANSI_X3.4-1968", winuiCodePageSingleByte},
      {"ISO-8859-1", winuiCodePageSingleByte},
      {"ISO-8859-15", winuiCodePageSingleByte},
      {"EUC-JP", winuiCodePageSingleByte},  // not one of the double-byte pages handled
      {"KOI8-R", winuiCodePageSingleByte},
      {"", winuiCodePageSingleByte},
      {nullptr, winuiCodePageSingleByte},
      {"UTF-8-AND-A-VERY-LONG-TAIL-THAT-NAMES-NOTHING-AT-ALL", winuiCodePageSingleByte},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winuiCodePageFromCodeset(c.codeset), c.expected) << (c.codeset ? c.codeset : "null");
  }
}

// Sets LC_ALL for one scope and restores it.
class ScopedLocaleVariable {
 public:
  explicit ScopedLocaleVariable(const char* value) {
    const char* old = std::getenv("LC_ALL");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("LC_ALL", value, 1);
  }
  ~ScopedLocaleVariable() {
    if (hadOld_) {
      setenv("LC_ALL", old_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST(CodePage, EnvironmentLocaleGivesTheCodePage) {
  struct Case {
    const char* locale;
    WinuiCodePage expected;
  };
  const Case cases[] = {
      {"C.UTF-8", winuiCodePageUtf8},
      {"C", winuiCodePageSingleByte},
      {"POSIX", winuiCodePageSingleByte},
      // Named but (here) not installed: the codeset part of the name tells.
      {"ja_JP.SJIS", winuiCodePageShiftJis},
      {"zh_TW.BIG5@variant", winuiCodePageBig5},
      {"ko_KR.EUC-KR", winuiCodePageEucKr},
      {"xx_YY", winuiCodePageSingleByte},
  };
  for (const Case& c : cases) {
    ScopedLocaleVariable scoped(c.locale);
    EXPECT_EQ(winuiCodePageFromEnvironment(), c.expected) << c.locale;
  }
}

class LeadByteTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = winuiSystemCodePage(); }
  void TearDown() override { winuiSetSystemCodePage(saved_); }
  WinuiCodePage saved_ = winuiCodePageSingleByte;
};

TEST_F(LeadByteTest, LeadBytesFollowTheSystemCodePage) {
  struct Case {
    WinuiCodePage codePage;
    BYTE value;
    BOOL expected;
  };
  const Case cases[] = {
      {winuiCodePageShiftJis, 0x40, FALSE}, {winuiCodePageShiftJis, 0x80, FALSE},
      {winuiCodePageShiftJis, 0x81, TRUE},  {winuiCodePageShiftJis, 0x9F, TRUE},
      {winuiCodePageShiftJis, 0xA0, FALSE}, {winuiCodePageShiftJis, 0xDF, FALSE},
      {winuiCodePageShiftJis, 0xE0, TRUE},  {winuiCodePageShiftJis, 0xFC, TRUE},
      {winuiCodePageShiftJis, 0xFD, FALSE}, {winuiCodePageShiftJis, 0xFF, FALSE},
      {winuiCodePageGbk, 0x80, FALSE},      {winuiCodePageGbk, 0x81, TRUE},
      {winuiCodePageGbk, 0xA0, TRUE},       {winuiCodePageGbk, 0xFE, TRUE},
      {winuiCodePageGbk, 0xFF, FALSE},
      {winuiCodePageBig5, 0x80, FALSE},     {winuiCodePageBig5, 0x81, TRUE},
      {winuiCodePageBig5, 0xFE, TRUE},      {winuiCodePageBig5, 0xFF, FALSE},
      {winuiCodePageEucKr, 0x80, FALSE},    {winuiCodePageEucKr, 0x81, TRUE},
      {winuiCodePageEucKr, 0xFE, TRUE},     {winuiCodePageEucKr, 0xFF, FALSE},
      {winuiCodePageUtf8, 0x81, FALSE},     {winuiCodePageUtf8, 0xC3, FALSE},
      {winuiCodePageUtf8, 0xE6, FALSE},
      {winuiCodePageSingleByte, 0x81, FALSE}, {winuiCodePageSingleByte, 0xE0, FALSE},
  };
  for (const Case& c : cases) {
    winuiSetSystemCodePage(c.codePage);
    EXPECT_EQ(winuiSystemCodePage(), c.codePage);
    EXPECT_EQ(IsDBCSLeadByte(c.value), c.expected)
        << "code page " << c.codePage << ", byte " << static_cast<int>(c.value);
  }
}

}  // namespace
