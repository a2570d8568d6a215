#include "section_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A unified diff of one section: only the changed lines with up to three lines of
// context, hunks as diff -u numbers them, passwords masked.
TEST(ToolSectionPlan, DiffShowsTheChangedLinesWithTheirContext) {
  const SectionEntries eight{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"},
                             {"E", "5"}, {"F", "6"}, {"G", "7"}, {"H", "8"}};
  SectionEntries changed = eight;
  changed[7].second = "80";
  const struct {
    const char* what;
    SectionEntries before;
    bool beforePresent;
    SectionEntries after;
    bool afterPresent;
    std::string diff;
  } cases[] = {
      {"the same", eight, true, eight, true, ""},
      {"the last entry", eight, true, changed, true,
       "--- f [S]\n+++ f [S]\n@@ -6,4 +6,4 @@\n E=5\n F=6\n G=7\n-H=8\n+H=80\n"},
      {"a new section", {}, false, {{"Driver", "D"}}, true, "--- f [S]\n+++ f [S]\n@@ -0,0 +1,2 @@\n+[S]\n+Driver=D\n"},
      {"a removed one", {{"Driver", "D"}}, true, {}, false, "--- f [S]\n+++ f [S]\n@@ -1,2 +0,0 @@\n-[S]\n-Driver=D\n"},
      {"a password", {{"PWD", "old"}}, true, {{"PWD", "new"}, {"UserPassword", "x"}}, true,
       "--- f [S]\n+++ f [S]\n@@ -1,2 +1,3 @@\n [S]\n PWD=********\n+UserPassword=********\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sectionDiff("f", "S", c.before, c.beforePresent, c.after, c.afterPresent), c.diff) << c.what;
  EXPECT_EQ(sectionJson({{"Password", "secret"}, {"SRVR", "db1"}}, true),
            "{\"Password\": \"********\", \"SRVR\": \"db1\"}");
  EXPECT_EQ(sectionJson({}, false), "null");
}

// Keys compare without regard to case (as the installer reads them), values exactly.
TEST(ToolSectionPlan, SectionsCompareAsTheInstallerReadsThem) {
  EXPECT_TRUE(sameSection({{"Driver", "D"}, {"tcpport", "80"}}, {{"Driver", "D"}, {"TcpPort", "80"}}));
  EXPECT_FALSE(sameSection({{"Driver", "D"}, {"TcpPort", "080"}}, {{"Driver", "D"}, {"TcpPort", "80"}}));
  EXPECT_FALSE(sameSection({{"A", "1"}, {"B", "2"}}, {{"B", "2"}, {"A", "1"}}));
  EXPECT_FALSE(sameSection({{"A", "1"}}, {{"A", "1"}, {"B", ""}}));
}

}  // namespace
