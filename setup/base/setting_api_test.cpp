// The exported description and checks of the attribute table (hyvsetup/setting_table.h,
// setting_check.h, data_source_name.h): what each row says it accepts is what its check
// accepts, and names are refused with the texts ConfigDSN posts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hyvsetup/data_source_name.h"
#include "hyvsetup/setting_check.h"
#include "hyvsetup/setting_table.h"
#include "hyvsetup/setup_info.h"

namespace {

// The bound is <= so that the part after the last comma is kept: "A,B" gives parts at 0 and 2,
// then start becomes 4 and ends the loop. An empty list gives one empty part.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    parts.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

// Every row, by its kind: its choices (in another case too), 0 and 1, the ends of its
// range are accepted; a value beside them is refused with the code of its problem.
TEST(SettingApi, EachRowAcceptsWhatItsDescriptionSays) {
  // Fatal when the counts differ, because the loop uses one index for both the exported rows and
  // setupInfoTable.
  ASSERT_EQ(hyvSettingCount(), setupInfoCount);
  int kinds[4] = {};
  for (uint16_t i = 0; i < hyvSettingCount(); ++i) {
    HyvSettingInfo row{};
    ASSERT_EQ(hyvDescribeSetting(i, &row), 0);
    SCOPED_TRACE(row.keyword);
    EXPECT_STREQ(row.keyword, setupInfoTable[i].keyword);
    EXPECT_STRNE(row.page, "");
    // Counted so that the loop at the end can prove that each branch of the switch ran for at
    // least one row.
    ++kinds[row.kind];
    const auto check = [i](const std::string& value) { return hyvCheckSettingValue(i, value.c_str(), nullptr, nullptr); };
    // Length and line breaks are judged before the kind of the row. 256 digits are therefore too
    // long even for a number row, not out of range, and "1\n2" is a line break even for a list.
    EXPECT_EQ(check(std::string(256, '1')), hyvValueTooLong);
    EXPECT_EQ(check("1\n2"), hyvValueLineBreak);
    switch (row.kind) {
      case hyvSettingList:
        for (const std::string& choice : split(row.choices)) {
          std::string lower = choice;
          // std::tolower is defined only for unsigned char values and EOF, hence the cast before
          // the call.
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const char* spelling = nullptr;
          size_t length = 0;
          EXPECT_EQ(hyvCheckSettingValue(i, lower.c_str(), &spelling, &length), hyvValueAccepted) << lower;
          // The spelling points into the row's comma-separated choices, where a choice ends at a
          // comma and not at a terminator, so the length is needed to cut it out.
          EXPECT_EQ(std::string(spelling, length), choice);  // stored as the table spells it
        }
        EXPECT_EQ(check("no such choice"), hyvValueNotAChoice);
        EXPECT_EQ(check(""), hyvValueEmpty);
        break;
      case hyvSettingCheck:
        EXPECT_EQ(check("0"), hyvValueAccepted);
        EXPECT_EQ(check("1"), hyvValueAccepted);
        EXPECT_EQ(check("2"), hyvValueNotACheck);
        break;
      case hyvSettingNumber:
        EXPECT_LE(row.minimum, row.maximum);
        EXPECT_EQ(check(std::to_string(row.minimum)), hyvValueAccepted);
        EXPECT_EQ(check(std::to_string(row.maximum)), hyvValueAccepted);
        // Adding 1ul makes the sum an unsigned long, so where that type has 64 bits a maximum at
        // the top of 32 bits would not wrap to 0. For TcpPort the value tried is "65536".
        EXPECT_EQ(check(std::to_string(row.maximum + 1ul)), hyvValueOutOfRange);
        EXPECT_EQ(check("-1"), hyvValueNotANumber);
        EXPECT_EQ(row.numericCut, 1);
        break;
      default:
        EXPECT_EQ(row.kind, hyvSettingText);
        EXPECT_EQ(check("any text at all"), hyvValueAccepted);
        EXPECT_STREQ(row.choices, "");
    }
  }
  for (int kind = 0; kind < 4; ++kind) EXPECT_GT(kinds[kind], 0) << "no row of kind " << kind;
  HyvSettingInfo none{};
  // The count itself is the first index past the table. Describing it returns 1, and checking a
  // value for it gives the unknown-row code.
  EXPECT_EQ(hyvDescribeSetting(hyvSettingCount(), &none), 1);
  EXPECT_EQ(hyvCheckSettingValue(hyvSettingCount(), "1", nullptr, nullptr), hyvValueUnknownRow);
}

// The rows are looked up by keyword, so the test does not depend on their place in the table. A
// keyword that is not found leaves its index at 0, and the texts expected below would then be
// compared with the first row's.
TEST(SettingApi, DescribesProblemsChoicesAndTheCut) {
  uint16_t port = 0, precision = 0, description = 0;
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const std::string keyword = setupInfoTable[i].keyword;
    if (keyword == "TcpPort") port = i;
    if (keyword == "DecimalPrecision") precision = i;
    if (keyword == "Description") description = i;
  }
  char line[200];
  hyvDescribeValueProblem(port, "-1", hyvCheckSettingValue(port, "-1", nullptr, nullptr), line, sizeof line);
  EXPECT_STREQ(line, "TcpPort: '-1' is not a number from 1 to 65535");
  // The buffer still holds the previous message here, so the empty result shows that the function
  // clears it before it looks at the code.
  hyvDescribeValueProblem(port, "-1", 99, line, sizeof line);  // a code that names no problem
  EXPECT_STREQ(line, "");
  char small[8];
  // Eight bytes hold seven characters and the terminator, which is exactly the keyword; the colon
  // and the rest are dropped.
  hyvDescribeValueProblem(port, "-1", hyvValueNotANumber, small, sizeof small);
  EXPECT_STREQ(small, "TcpPort");  // cut to the buffer
  hyvDescribeSettingChoices(precision, line, sizeof line);
  EXPECT_STREQ(line, "15, 31");
  hyvDescribeSettingChoices(port, line, sizeof line);
  EXPECT_STREQ(line, "1 to 65535");
  hyvDescribeSettingChoices(description, line, sizeof line);
  EXPECT_STREQ(line, "");
  const struct {
    uint16_t row;
    std::string value, stored;
  } cuts[] = {
      {precision, "15 - fifteen", "15"},
      {port, "6000-x", "6000"},
      {description, "2024-sales", "2024-sales"},  // free text is written as given
  };
  for (const auto& c : cuts) {
    std::string value = c.value;
    // The cut edits the text in place, so it works on a copy of the constant case. The string
    // object keeps its old size (6 for "6000-x"), and reading it through c_str() stops at the
    // terminator the cut wrote, which leaves "6000".
    hyvApplyNumericCut(c.row, value.data());
    EXPECT_EQ(std::string(value.c_str()), c.stored) << c.value;
  }
}

TEST(SettingApi, DataSourceNamesAreCheckedByTheRulesConfigDsnApplies) {
  // The cases pair each verdict with a fragment of its message. The long name has 33 bytes, one
  // above the limit, and the name with a line feed must be quoted with '?' in its place.
  const struct {
    const char* name;
    int32_t result;
    const char* said;  // a part of the message
  } cases[] = {
      {"Reports", hyvNameAccepted, ""},
      {"9abc", hyvNameAccepted, ""},
      {"#hash", hyvNameAccepted, ""},
      {"odbc data sources", hyvNameReserved, "odbc data sources"},
      {"Default", hyvNameReserved, "Default"},
      {" lead", hyvNameInvalid, "1 to 32 bytes"},
      {"a[b", hyvNameInvalid, "\"a[b\""},
      {"line\nbreak", hyvNameInvalid, "\"line?break\""},
      {"abcdefghijabcdefghijabcdefghijabc", hyvNameInvalid, "1 to 32 bytes"},
      {"", hyvNameInvalid, ""},
      {nullptr, hyvNameInvalid, ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so that an accepted name passes only if the call empties the buffer.
    char message[400] = "untouched";
    EXPECT_EQ(hyvCheckDataSourceName(c.name, message, sizeof message), c.result) << (c.name ? c.name : "(null)");
    if (c.result == hyvNameAccepted) {
      EXPECT_STREQ(message, "");
    }
    // An empty fragment is found in any text, so for those cases this line proves nothing about
    // the message.
    EXPECT_NE(std::string(message).find(c.said), std::string::npos) << message;
  }
  // A caller that wants only the verdict may pass no buffer and a size of 0.
  EXPECT_EQ(hyvCheckDataSourceName("a[b", nullptr, 0), hyvNameInvalid);
  char message[400];
  // Describing a refused name must give the same text as checking it, so the two functions cannot
  // drift apart in their wording.
  hyvDescribeDataSourceName("a[b", message, sizeof message);
  char posted[400];
  hyvCheckDataSourceName("a[b", posted, sizeof posted);
  EXPECT_STREQ(message, posted);
}

}  // namespace
