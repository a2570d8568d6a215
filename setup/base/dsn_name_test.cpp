/*
 * Checks the name rules at their limits and the exact wording of the error text, without an
 * installer or a profile.
 */
#include "base/dsn_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 32 and 33 bytes straddle the length limit, and 0x7F is the one control character above the 0x20
// bound.
TEST(DsnName, FollowsEveryStatedRule) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"Sales", true},
      {"9abc", true},  // the first character may be a digit or a sign
      {"#hash", true},
      {"a b", true},
      {"caf\xc3\xa9", true},
      {std::string(32, 'n'), true},
      {std::string(33, 'n'), false},
      {"", false},
      {" lead", false},
      {"trail ", false},
      {"tab\there", false},
      {"line\nbreak", false},
      {"del\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dsnNameIsSafe(c.name.c_str()), c.valid) << c.name;
  // Each forbidden character is placed between two letters, so only the character rule can refuse
  // it.
  for (const char* bad = "[]{}()?*=!@,;\\"; *bad; ++bad)
    EXPECT_FALSE(dsnNameIsSafe((std::string("a") + *bad + "b").c_str())) << *bad;
}

TEST(DsnName, ErrorQuotesTheNameSafelyAndStatesTheRules) {
  char out[400];
  formatDsnNameError("a\nb", out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("Invalid data source name \"a?b\": the name ") + dsnNameRules);
  // 50 bytes are cut to 40 and followed by dots; rfind from position 0 tests for a prefix.
  formatDsnNameError(std::string(50, 'x').c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out).rfind("Invalid data source name \"" + std::string(40, 'x') + "...\": ", 0), 0u);
  EXPECT_NE(std::string(dsnNameRules).find("1 to 32 bytes"), std::string::npos);
}

}  // namespace
