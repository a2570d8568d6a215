// Tests of the code-page mapping and the environment's code page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/code_page.h"

namespace {

// Checks the codeset table with spelling variants, unknown names, an empty and a null name, then
// checks the environment path by setting LC_ALL for one case at a time. The second test relies on
// ScopedLocaleVariable to put the variable back after each case, so that no case leaks its locale
// into other tests.
TEST(CodePage, CodesetNamesMapToCodePages) {
  struct Case {
    const char* codeset;
    OsCodePage expected;
  };
  // The last name keeps 41 characters once its hyphens are dropped, more than the 31 the
  // normalizer can hold, so it takes the early return and not the table lookup.
  const Case cases[] = {
      {"UTF-8", osCodePageUtf8},         {"utf8", osCodePageUtf8},
      {"SHIFT_JIS", osCodePageShiftJis}, {"SJIS", osCodePageShiftJis},
      {"Shift-JIS", osCodePageShiftJis}, {"CP932", osCodePageShiftJis},
      {"GBK", osCodePageGbk},            {"GB18030", osCodePageGbk},
      {"GB2312", osCodePageGbk},         {"CP936", osCodePageGbk},
      {"EUC-CN", osCodePageGbk},         {"BIG5", osCodePageBig5},
      {"BIG5-HKSCS", osCodePageBig5},    {"CP950", osCodePageBig5},
      {"EUC-KR", osCodePageEucKr},       {"CP949", osCodePageEucKr},
      {"UHC", osCodePageEucKr},
      {"ANSI_X3.4-1968", osCodePageSingleByte},
      {"ISO-8859-1", osCodePageSingleByte},
      {"ISO-8859-15", osCodePageSingleByte},
      {"EUC-JP", osCodePageSingleByte},  // not one of the double-byte pages handled
      {"KOI8-R", osCodePageSingleByte},
      {"", osCodePageSingleByte},
      {nullptr, osCodePageSingleByte},
      {"UTF-8-AND-A-VERY-LONG-TAIL-THAT-NAMES-NOTHING-AT-ALL", osCodePageSingleByte},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(osCodePageFromCodeset(c.codeset), c.expected) << (c.codeset ? c.codeset : "null");
  }
}

// Sets LC_ALL for one scope and restores it.
class ScopedLocaleVariable {
 public:
  explicit ScopedLocaleVariable(const char* value) {
    const char* old = std::getenv("LC_ALL");
    hadOld_ = old != nullptr;
    // The old value is copied because the setenv below may invalidate the pointer getenv returned.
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
  // Tells an unset variable from one set to the empty string, which old_ alone cannot.
  bool hadOld_ = false;
  std::string old_;
};

TEST(CodePage, EnvironmentLocaleGivesTheCodePage) {
  struct Case {
    const char* locale;
    OsCodePage expected;
  };
  const Case cases[] = {
      {"C.UTF-8", osCodePageUtf8},
      {"C", osCodePageSingleByte},
      {"POSIX", osCodePageSingleByte},
      // Named but (here) not installed: the codeset part of the name tells.
      {"ja_JP.SJIS", osCodePageShiftJis},
      {"zh_TW.BIG5@variant", osCodePageBig5},
      {"ko_KR.EUC-KR", osCodePageEucKr},
      {"xx_YY", osCodePageSingleByte},
  };
  for (const Case& c : cases) {
    // LC_ALL outranks LC_CTYPE and LANG, so the machine's own settings of those do not matter.
    ScopedLocaleVariable scoped(c.locale);
    EXPECT_EQ(osCodePageFromEnvironment(), c.expected) << c.locale;
  }
}

}  // namespace
