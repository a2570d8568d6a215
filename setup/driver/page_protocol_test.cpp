/*
 * Checks the help file name derived from a module's file name: a table of names of different
 * lengths, cases and endings, then one too long for the buffer.
 */
#include "driver/page_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HelpFileName, NamedAfterTheResourceLibrary) {
  struct Case {
    const char* module;
    const char* help;
  };
  // In the first row "R.rsc" is dropped and ".HLP" added, while the X row keeps its X and changes
  // the extension alone.
  const Case cases[] = {
      {"/usr/lib/hyvsetupR.rsc", "/usr/lib/hyvsetup.HLP"},
      {"/x/HYVSETUPR.DLL", "/x/HYVSETUP.HLP"},
      {"/x/setupS.dll", "/x/setup.HLP"},
      {"/x/hyvsetupr.dll", "/x/hyvsetupr.HLP"},   // a lower-case r stays
      {"/x/hyvsetupX.rsc", "/x/hyvsetupX.HLP"},
      {"R.dll", ".HLP"},
      {"a.b", "HLP"},                             // shorter than five: nothing before its start
      {"ab", "ab.HLP"},
      {"", ".HLP"},
  };
  for (const auto& c : cases) {
    char out[256];
    helpFileName(c.module, out, sizeof(out));
    EXPECT_STREQ(out, c.help) << c.module;
  }
}

TEST(HelpFileName, ANameThatDoesNotFitIsLeftEmpty) {
  std::string longName(300, 'x');
  longName += "R.rsc";
  // The result would need 304 characters. The preset text proves that the empty string is written
  // by the call.
  char out[256] = "unchanged";
  helpFileName(longName.c_str(), out, sizeof(out));
  EXPECT_STREQ(out, "");
}

}  // namespace
