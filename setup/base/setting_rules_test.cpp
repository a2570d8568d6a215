/*
 * Runs the value checks over a table of keywords and values, comparing the problem, the spelling
 * to store and the exact message, and then tries a message in a buffer too small for it. A last
 * test ties three things together by index and control id: the attribute table, its rules and the
 * dialog templates of the built resource file, which must exist in HYV_LIB_DIR before the test
 * runs. The tests share only the row lookup and constant tables, so they can run in any order.
 */
#include "base/setting_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "winui/resource.h"
#include "winui/windows.h"

#ifndef HYV_LIB_DIR
#error "HYV_LIB_DIR must name the folder of the built resource file"
#endif

namespace {

// Compares the keyword exactly, with case. ADD_FAILURE marks the test as failed without stopping
// it, and the first row is returned because a reference has to refer to something; results after
// that failure mean little.
const SetupInfo& row(const char* keyword) {
  for (uint16_t i = 0; i < setupInfoCount; ++i)
    if (std::strcmp(setupInfoTable[i].keyword, keyword) == 0) return setupInfoTable[i];
  ADD_FAILURE() << "no row " << keyword;
  return setupInfoTable[0];
}

// A null spelling or message means "not compared", not "expected to be null". A case can therefore
// pin down the problem alone, as TcpPort with "0" does.
struct ValueCase {
  const char* keyword;
  const char* value;
  SettingProblem problem;
  const char* spelling;  // what the caller is to store (accepted values only)
  const char* message;   // describeSettingProblem (refused values only)
};

TEST(SettingRules, ChecksValuesAsTheTableAndItsRulesSay) {
  // Both strings sit exactly on either side of the 255-byte limit. They must outlive the cases,
  // which keep only their c_str() pointers.
  const std::string longest(255, 'x'), tooLong(256, 'x');
  // The cases also fix which problem wins when several apply. "TCP/IP\n" is a line break though it
  // is no choice either, and the 23 nines must come out as out of range, which would go wrong if
  // the sum were allowed to overflow.
  const ValueCase cases[] = {
      // List rows: one of the choices, stored as the table spells it.
      {"Protocol", "TCP/IP", SettingProblem::none, "TCP/IP", nullptr},
      {"Protocol", "appc", SettingProblem::none, "APPC", nullptr},
      {"Protocol", "IPX", SettingProblem::notAChoice, nullptr, "Protocol: 'IPX' is not one of TCP/IP, APPC"},
      {"Protocol", "TCP", SettingProblem::notAChoice, nullptr, "Protocol: 'TCP' is not one of TCP/IP, APPC"},
      {"Protocol", "TCP/IP,APPC", SettingProblem::notAChoice, nullptr, nullptr},
      {"Protocol", "", SettingProblem::empty, nullptr, "Protocol: a value is needed (TCP/IP, APPC)"},
      {"DecimalPrecision", "31", SettingProblem::none, "31", nullptr},
      {"DecimalPrecision", "99", SettingProblem::notAChoice, nullptr, "DecimalPrecision: '99' is not one of 15, 31"},
      {"Action", "add", SettingProblem::none, "ADD", nullptr},
      // Check rows.
      {"Trace", "1", SettingProblem::none, "1", nullptr},
      {"Trace", "7", SettingProblem::notACheck, nullptr, "Trace: '7' is neither 0 nor 1"},
      {"WithHold", "yes", SettingProblem::notACheck, nullptr, nullptr},
      // Number rows: digits only, within the range, bounds included.
      {"TcpPort", "1", SettingProblem::none, "1", nullptr},
      {"TcpPort", "65535", SettingProblem::none, "65535", nullptr},
      {"TcpPort", "65536", SettingProblem::outOfRange, nullptr, "TcpPort: '65536' is not a number from 1 to 65535"},
      {"TcpPort", "0", SettingProblem::outOfRange, nullptr, nullptr},
      {"TcpPort", "-1", SettingProblem::notANumber, nullptr, "TcpPort: '-1' is not a number from 1 to 65535"},
      {"TcpPort", "+80", SettingProblem::notANumber, nullptr, nullptr},
      {"TcpPort", " 80", SettingProblem::notANumber, nullptr, nullptr},
      {"TcpPort", "99999999999999999999999", SettingProblem::outOfRange, nullptr, nullptr},
      {"TcpPort", "", SettingProblem::empty, nullptr, nullptr},
      {"QueryBlockSize", "abc", SettingProblem::notANumber, nullptr, "QueryBlockSize: 'abc' is not a number from 1 to 64"},
      {"QueryBlockSize", "64", SettingProblem::none, "64", nullptr},
      {"QueryBlockSize", "16 - sixteen", SettingProblem::notANumber, nullptr, nullptr},
      {"UserBufferSize", "65", SettingProblem::outOfRange, nullptr, nullptr},
      {"MaximumClients", "99", SettingProblem::none, "99", nullptr},
      {"DynamicSections", "999", SettingProblem::none, "999", nullptr},
      {"DynamicSections", "1000", SettingProblem::outOfRange, nullptr, nullptr},
      // Free text is not judged here (the writing code checks breaks and length).
      {"Description", "", SettingProblem::none, "", nullptr},
      {"IpAddress", "db1.example.com", SettingProblem::none, "db1.example.com", nullptr},
      {"Collection", "-1", SettingProblem::none, "-1", nullptr},
      // No row holds a line break or more than 255 bytes.
      {"Description", "a\nb", SettingProblem::lineBreak, nullptr, "Description: a value cannot hold a line break"},
      {"ServerName", "a\rb", SettingProblem::lineBreak, nullptr, nullptr},
      {"Protocol", "TCP/IP\n", SettingProblem::lineBreak, nullptr, nullptr},
      {"Description", longest.c_str(), SettingProblem::none, nullptr, nullptr},
      {"Description", tooLong.c_str(), SettingProblem::tooLong, nullptr,
       "Description: a value cannot be longer than 255 bytes (this one has 256)"},
      // A message never carries control characters.
      {"Protocol", "a\tb\x1b", SettingProblem::notAChoice, nullptr, "Protocol: 'a?b?' is not one of TCP/IP, APPC"},
  };
  for (const auto& c : cases) {
    // Puts the keyword and the value into each failure report, since every case fails at the same
    // few lines.
    SCOPED_TRACE(std::string(c.keyword) + "=" + c.value);
    const char* spelling = nullptr;
    size_t length = 0;
    EXPECT_EQ(checkSettingValue(row(c.keyword), c.value, &spelling, &length), c.problem);
    // Accepted values are never described, so the buffer keeps this text for them. A case that
    // expects no problem must leave its message null, or the comparison below would fail against
    // "untouched".
    char message[200] = "untouched";
    if (c.problem != SettingProblem::none)
      describeSettingProblem(row(c.keyword), c.value, c.problem, message, sizeof message);
    if (c.spelling) {
      // The length cuts the choice out of the list: for "appc" the spelling points at the "APPC"
      // inside the row's choices.
      EXPECT_EQ(std::string(spelling, length), c.spelling);
    }
    if (c.message) {
      EXPECT_STREQ(message, c.message);
    }
  }
}

TEST(SettingRules, MessagesStayInTheirBuffer) {
  // Twelve bytes hold eleven characters and the terminator, so the message is cut inside the
  // keyword, before the value or the choices appear.
  char small[12];
  EXPECT_EQ(checkSettingValue(row("IsolationLevel"), "none at all"), SettingProblem::notAChoice);
  describeSettingProblem(row("IsolationLevel"), "none at all", SettingProblem::notAChoice, small, sizeof small);
  EXPECT_STREQ(small, "IsolationLe");
}

// The rules are parallel to the table, and each row's page is the sheet page whose
// template (2 General, 3 Advanced, 4 Bind) is the first to hold the row's control.
TEST(SettingRules, BelongToTheirRowsAndPages) {
  char error[256] = "";
  // Stops the test when the file cannot be loaded, as each lookup below needs the handle; the
  // loader's own text is shown as the reason.
  HMODULE resources = winuiLoadResourceFile(HYV_LIB_DIR "/hyvsetupR.rsc", error, sizeof error);
  ASSERT_NE(resources, nullptr) << error;
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& r = setupInfoTable[i];
    SCOPED_TRACE(r.keyword);
    // Compares addresses, not contents. A rule that is shifted by one place, or an earlier rule
    // with the same keyword, is caught even if its numbers happen to be equal.
    ASSERT_EQ(settingRuleOf(r), &settingRules[i]);
    int page = 0;
    // Ends at the first template that holds the control, so one that appears on two pages counts
    // for the earlier. Template 2 gives page 1, 3 gives 2 and 4 gives 3. A control found in none
    // leaves 0, and the rule must then say 0 as well.
    for (int templateId = 2; templateId <= 4 && page == 0; ++templateId) {
      const DialogTemplate* t = winuiFindDialogTemplate(resources, templateId);
      ASSERT_NE(t, nullptr);
      for (int c = 0; c < t->controlCount; ++c)
        if (t->controls[c].id == r.controlId) page = templateId - 1;
    }
    EXPECT_EQ(settingRules[i].page, page);
    // Every default passes its own row's check.
    EXPECT_EQ(checkSettingValue(r, r.defaultValue), SettingProblem::none);
  }
  // Released only after the loop, because the templates found there are read through this handle.
  winuiFreeResourceFile(resources);
  // Stands for a row that is appended at run time and is in neither table. It has no rule and is
  // neither a list nor a check, so checkSettingValue must cope with the null rule and treat the
  // value as free text.
  const SetupInfo appended{"TranslationName", 0, ctlHidden, nullptr, nullptr, 0, "TN", 0, 0};
  EXPECT_EQ(settingRuleOf(appended), nullptr);
  EXPECT_EQ(checkSettingValue(appended, "anything"), SettingProblem::none);
}

}  // namespace
