// The manual page states the same ranges as the rules beside the attribute table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hyvsetup/setting_table.h"
#include "hyvsetup/setup_info.h"

namespace {

TEST(ToolReference, ManualPageStatesTheRangesOfTheTable) {
  std::ifstream in(HYVSETUP_MAN_PAGE);
  ASSERT_TRUE(in) << HYVSETUP_MAN_PAGE;
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  int ranges = 0;
  for (uint16_t i = 0; i < hyvSettingCount(); ++i) {
    HyvSettingInfo rule{};
    ASSERT_EQ(hyvDescribeSetting(i, &rule), 0);
    if (rule.kind != hyvSettingNumber) continue;
    ++ranges;
    // The newlines at both ends force a whole-line match, so "1 to 60" is not found within "1 to
    // 600"; the fields must be separated by single tabs.
    const std::string line = std::string("\n") + rule.keyword + "\t" + rule.shortKeyword + "\t" +
                             std::to_string(rule.minimum) + " to " + std::to_string(rule.maximum) + "\n";
    // EXPECT rather than ASSERT, so one run reports each missing line.
    EXPECT_NE(page.find(line), std::string::npos) << "the manual page lacks the line" << line;
  }
  // Without this, a table yielding no number rows would pass with nothing compared.
  EXPECT_GT(ranges, 0);
}

}  // namespace
