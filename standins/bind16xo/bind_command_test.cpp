// The grammar of the bind command lines: the lines the setup library builds parse, and
// every departure from the grammar is refused with its offset and reason.
#include "bind_command.h"

#include <gtest/gtest.h>

#include <string>

#include "bind_lines.h"

namespace {

// Changes the first occurrence only. A missing from text fails the test here, so a case cannot
// quietly run on an unaltered line when the line builders change.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
  size_t at = line.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) line.replace(at, from.size(), to);
  return line;
}

// Each value is compared on its own, so two options whose members were swapped in the step table
// would show up.
TEST(BindCommandTest, ParsesTheDefaultRequest) {
  BindProfile p;
  p.packageOwner = "OWNER1";
  BindCommand c{};
  BindParseFailure f{};
  // A temporary passed straight to the parser would be gone after that statement and leave the
  // views dangling.
  const std::string line = defaultLine(p);  // the command's views point into it
  ASSERT_TRUE(parseBindCommand(line, c, f)) << f.offset << ": " << f.reason;
  EXPECT_EQ(c.button, BindButton::defaults);
  EXPECT_EQ(c.host, BindHost::mvsspc);
  EXPECT_EQ(c.location, "LOC1");
  EXPECT_EQ(c.resourceRelease, "DEALLOCATION");
  EXPECT_TRUE(c.hasPackageOwner);
  EXPECT_EQ(c.packageOwner, "OWNER1");
  EXPECT_EQ(c.stringDelimiter, "SINGLE_QUOTE");
  EXPECT_EQ(c.decimalDelimiter, "PERIOD");
  EXPECT_EQ(c.decimalPrecision, "15");
  EXPECT_EQ(c.collection, "VELDRAMONT00");
  EXPECT_EQ(c.package, "DEF00");
  EXPECT_EQ(c.packageAgain, "DEF00");
  EXPECT_EQ(c.isolationLevel, "CURSOR_STABILITY");
  EXPECT_EQ(c.dynamicSections, "32");
  EXPECT_EQ(c.defaultChar, "SYSTEM_DEFAULT");
}

// First checks that each built line is accepted under its button, then looks at the values of four
// lines where the form itself varies: UDB host, with grant, without grant, and empty values.
TEST(BindCommandTest, ParsesEveryFormTheSetupLibraryBuilds) {
  BindProfile udb;
  udb.location = "";
  BindProfile empty;  // every value empty: the options stay, with nothing after them
  empty = BindProfile{"", "", "", "", "", "", "", "", "", "", "", "", "", "0", ""};
  BindProfile noGrant;
  noGrant.grantExecute = "0";
  // Each case owns its line, so the views taken in the loop stay valid through the iteration.
  struct Case {
    std::string line;
    BindButton button;
  } cases[] = {
      {defaultLine(BindProfile{}), BindButton::defaults},
      {defaultLine(udb), BindButton::defaults},
      {defaultLine(empty), BindButton::defaults},
      {bindLine(BindProfile{}), BindButton::bind},
      {bindLine(noGrant), BindButton::bind},
      {bindLine(empty), BindButton::bind},
      {cleanLine(BindProfile{}), BindButton::clean},
      {cleanLine(empty), BindButton::clean},
  };
  // The expectations print the line, offset and reason, because the loop alone would not tell
  // which case failed.
  for (const Case& c : cases) {
    BindCommand command{};
    BindParseFailure f{};
    EXPECT_TRUE(parseBindCommand(c.line, command, f)) << c.line << "\n" << f.offset << ": " << f.reason;
    EXPECT_EQ(command.button, c.button) << c.line;
  }
  BindCommand command{};
  BindParseFailure f{};
  // The lines are named so that they outlive the views in command, which is reused for all four
  // parses.
  const std::string udbLine = defaultLine(udb), bindWithGrant = bindLine(BindProfile{}),
                    bindWithoutGrant = bindLine(noGrant), emptyLine = defaultLine(empty);
  ASSERT_TRUE(parseBindCommand(udbLine, command, f));
  // A profile without a location is built as a UDB request, and the expected SAMPLEDB appears as
  // both location and collection.
  EXPECT_EQ(command.host, BindHost::udb);
  EXPECT_EQ(command.location, "SAMPLEDB");
  EXPECT_EQ(command.collection, "SAMPLEDB");
  EXPECT_FALSE(command.hasPackageOwner);
  ASSERT_TRUE(parseBindCommand(bindWithGrant, command, f));
  EXPECT_TRUE(command.hasGrantExecute);
  EXPECT_EQ(command.grantAuthid, "PUBLIC");
  EXPECT_EQ(command.action, "REPLACE");
  // The previous parse set hasGrantExecute, so this also proves that parseBindCommand clears the
  // command before filling it.
  ASSERT_TRUE(parseBindCommand(bindWithoutGrant, command, f));
  EXPECT_FALSE(command.hasGrantExecute);
  // With empty values two blanks stand between neighbouring options; the parser must yield empty
  // views and not take the next option word as a value.
  ASSERT_TRUE(parseBindCommand(emptyLine, command, f));
  EXPECT_EQ(command.location, "");
  EXPECT_EQ(command.defaultChar, "");
}

// Each case changes one accepted line in one place and states both the reason and the place. The
// reasons are compared in full, so rewording a message in explainMismatch or parseBindCommand
// means changing this table too.
TEST(BindCommandTest, RefusesEveryDepartureFromTheGrammar) {
  // The accepted lines from which most cases are derived; the default profile has no package
  // owner, which is why adding one late is reported as out of place, not as repeated.
  const std::string d = defaultLine(BindProfile{});
  const std::string b = bindLine(BindProfile{});
  const std::string c = cleanLine(BindProfile{});
  // Shared by the four cases in which no button literal matches, among them " /button CLEAN"
  // without its closing blank.
  const char* buttonExpected =
      "\" /button DEFAULT \", \" /button BIND \" or \" /button CLEAN \" expected";
  struct Case {
    std::string line;
    // Written as text and not as a number, so the cases keep working when the length of a built
    // line changes. It is searched from the end, so it must be long enough for its last occurrence
    // to be the intended one.
    std::string at;  // the text where the line departs (empty: at its end)
    const char* reason;
  } cases[] = {
      {"", "", "the line is empty"},
      {d.substr(1), "/button", buttonExpected},
      {replaced(d, "DEFAULT", "default"), " /button", buttonExpected},
      {" /button DEPLOY  /d DEF00", " /button", buttonExpected},
      {" /button CLEAN", " /button", buttonExpected},
      {replaced(d, " /host MVSSPC ", " /host VM "), " /host", "\" /host MVSSPC \" or \" /host UDB \" expected"},
      {replaced(d, " /host MVSSPC ", ""), " /l", "option /l is out of place; /host expected"},
      {replaced(d, " /host MVSSPC ", "/host MVSSPC "), "/host", "a blank is missing before /host"},
      {replaced(d, " /l LOC1", " /l LOC1 /l LOC2"), " /l LOC2", "option /l is repeated"},
      {replaced(d, " /host MVSSPC ", " /host UDB  /host UDB "), " /host UDB  /l", "option /host is repeated"},
      {d + " /owner X", " /owner", "option /owner is unknown in a DEFAULT request"},
      {replaced(d, "/resourcerelease", "/resourceRelease"), " /resourceRelease",
       "option /resourceRelease is unknown in a DEFAULT request"},
      {replaced(d, " /stringdelimiter SINGLE_QUOTE /decimaldelimiter PERIOD",
                " /decimaldelimiter PERIOD /stringdelimiter SINGLE_QUOTE"),
       " /decimaldelimiter", "option /decimaldelimiter is out of place; /stringdelimiter expected"},
      {replaced(d, " /stringdelimiter SINGLE_QUOTE", " /stringdelimiter SINGLE_QUOTE /packageowner PO"),
       " /packageowner", "option /packageowner is out of place; /decimaldelimiter expected"},
      {replaced(d, " /defaultchar SYSTEM_DEFAULT", ""), "", "option /defaultchar is missing"},
      {replaced(d, " /package DEF00 /d DEF00", " /package DEF00"), " /isolationlevel",
       "option /isolationlevel is out of place; /d expected"},
      {replaced(d, "/l LOC1", "/l LOC 1"), " 1 /resourcerelease", "unexpected text; /resourcerelease expected"},
      {d + " ", " ", "text after the last option"},
      {c + " extra", " extra", "text after the last option"},
      {c + " /button CLEAN ", " /button CLEAN ", "option /button is repeated"},
      {replaced(b, " /button BIND  /action", " /button BIND /action"), "/action", "a blank is missing before /action"},
      {b + " /collection X", " /collection", "option /collection is unknown in a BIND request"},
      {b + " /grantexecute X", " /grantexecute X", "option /grantexecute is repeated"},
      {replaced(b, " /action REPLACE /d DEF00", " /d DEF00 /action REPLACE"), " /d",
       "option /d is out of place; /action expected"},
      {replaced(c, " /d ", " /D "), " /D", "option /D is unknown in a CLEAN request"},
      {replaced(c, "  /d", " \t/d"), "\t", "a blank and /d expected"},
      {" /button CLEAN  /d " + std::string(1024, 'X'), "", "the line is longer than 1023 bytes"},
  };
  // Expectations and not assertions, so one failing case does not hide the ones after it.
  for (const Case& k : cases) {
    BindCommand command{};
    BindParseFailure f{};
    EXPECT_FALSE(parseBindCommand(k.line, command, f)) << k.line;
    EXPECT_STREQ(f.reason, k.reason) << k.line;
    // An empty at means the end of the line, capped at 1023 for the overlong case: its 19 bytes of
    // options and 1024 of value make 1043, yet the parser reports 1023. For a repeated option
    // rfind skips the first, valid occurrence: " /button CLEAN " is found where it was appended,
    // not at 0.
    size_t expectedOffset = k.at.empty() ? std::min<size_t>(k.line.size(), 1023) : k.line.rfind(k.at);
    if (k.at == " /l LOC2" || k.at == " 1 /resourcerelease") expectedOffset = k.line.find(k.at);
    EXPECT_EQ(f.offset, expectedOffset) << k.line;
  }
}

// Tests both sides of the length limit with a line that is otherwise valid, so length alone
// decides.
TEST(BindCommandTest, ALineOf1023BytesFitsAndOneOf1024DoesNot) {
  std::string base = " /button CLEAN  /d ";
  // The options take 19 bytes, which leaves 1004 for the value. The parser accepts such a long
  // package name because it checks the form of the line and not the values.
  std::string fits = base + std::string(1023 - base.size(), 'P');
  BindCommand command{};
  BindParseFailure f{};
  ASSERT_EQ(fits.size(), 1023u);
  EXPECT_TRUE(parseBindCommand(fits, command, f));
  // The longer line is a temporary, which is fine here because command is not read afterwards.
  EXPECT_FALSE(parseBindCommand(fits + "P", command, f));
}

}  // namespace
