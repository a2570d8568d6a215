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

// Sections compare as they are read: keys without regard to case, values exactly, and a
// row of the table that is missing or empty as its default.
TEST(ToolSectionPlan, SectionsCompareAsTheyAreRead) {
  const SectionEntries stored{{"Driver", "D"}, {"TcpPort", "80"}, {"Colour", "blue"}};
  const struct {
    const char* what;
    SectionEntries planned;
    bool same;
  } cases[] = {
      {"the same in another case", {{"driver", "D"}, {"tcpport", "80"}, {"COLOUR", "blue"}}, true},
      {"rows added with their defaults", {{"Driver", "D"}, {"TcpPort", "80"}, {"Colour", "blue"}, {"QueryBlockSize", "8"},
                                          {"Location", ""}}, true},
      {"a row added with another value", {{"Driver", "D"}, {"TcpPort", "80"}, {"Colour", "blue"}, {"QueryBlockSize", "16"}},
       false},
      {"a value spelled otherwise", {{"Driver", "D"}, {"TcpPort", "080"}, {"Colour", "blue"}}, false},
      {"another driver", {{"Driver", "E"}, {"TcpPort", "80"}, {"Colour", "blue"}}, false},
      {"another program's entry gone", {{"Driver", "D"}, {"TcpPort", "80"}}, false},
      {"another program's entry emptied", {{"Driver", "D"}, {"TcpPort", "80"}, {"Colour", ""}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameSection(stored, c.planned), c.same) << c.what;
    EXPECT_EQ(sameSection(c.planned, stored), c.same) << c.what;
  }
  // An empty row reads as its default.
  EXPECT_TRUE(sameSection({{"Driver", "D"}, {"TcpPort", ""}}, {{"Driver", "D"}, {"TcpPort", "5179"}}));
}

}  // namespace
