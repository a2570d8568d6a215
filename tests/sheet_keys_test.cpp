// The keys of terminal users on the real sheet, through the installer: arrows move
// between fields and never change a value, a key refused at a field's limit is told,
// questions answer Esc with No, F6 switches pages, the help viewer pages with Space.
// Each row: the keys, what the file holds afterwards, whether the sheet closed with OK.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "sheet_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::entry;
using hyvtest::OdbcSandbox;
using hyvtest::ScriptScope;
using winui::kKeyDown;
using winui::kKeyEnd;
using winui::kKeyEnter;
using winui::kKeyEscape;
using winui::kKeyF1;
using winui::kKeyF6;
using winui::kKeyRight;
using winui::kModCtrl;
using winui::kModShift;

int activeTab() { return winui::buildScene().windows.back().activeTab; }

// Rows use raw keys from the field focused at the start, the name, so they depend on the tab order
// of the page. Every row runs against a fresh sandbox, and the file is read after the sheet has
// closed.
TEST(SheetKeys, ArrowsMoveLimitsAreToldAndQuestionsAnswerEscWithNo) {
  struct Case {
    const char* what;
    std::function<void(winui::ScriptedDisplay&)> keys;
    std::map<std::string, std::string> file;  // entries of "k" afterwards
    BOOL ok;
    std::vector<std::string> statusTexts;  // that must have been shown, in order
  };
  // The first two rows belong together: two Downs reach the protocol list, where a third moves on
  // and leaves TCP/IP, while Right steps it to APPC.
  const Case cases[] = {
      {"Down from the name through the list changes nothing",
       [](auto& d) { d.key(kKeyDown).key(kKeyDown).key(kKeyDown).key(kKeyEnter); },
       {{"Protocol", "TCP/IP"}}, TRUE, {}},
      {"Right steps the list", [](auto& d) { d.key(kKeyDown).key(kKeyDown).key(kKeyRight).key(kKeyEnter); },
       {{"Protocol", "APPC"}}, TRUE, {}},
      {"a third digit of the query block size is refused aloud",
       [](auto& d) {
         // Ctrl-U empties the field first, so the digits count from nothing: 1 and 0 fit, the last
         // 0 is refused and 10 stays.
         d.page(1).click(311).key(kKeyEnd).key('u', kModCtrl).key('1').key('0').key('0').key(kKeyEnter);
       },
       {{"QueryBlockSize", "10"}}, TRUE, {"QueryBlockSize takes at most 2 characters"}},
      {"Alt+A presses Apply Now where the cursor stays: Enter is still OK", [](auto& d) {
         // Tab goes to the description and End puts the cursor behind "found", giving "found v5".
         // Had Alt+A moved the focus to the button, Enter would press that instead of OK.
         d.key(winui::kKeyTab).key(kKeyEnd).key(' ').key('v').key('5').key('a', winui::kModAlt).key(kKeyEnter);
       },
       {{"Description", "found v5"}}, TRUE, {}},
      {"Esc in \"Discard the changes?\" keeps the sheet", [](auto& d) {
         // Two rounds of Esc show that a No leaves the sheet able to ask again. Answers to
         // questions are queued apart from the sheet's own actions.
         d.type(402, " x").escape().answerKey(kKeyEscape).escape().answerKey(kKeyEscape).ok();
       },
       {{"Description", "found x"}}, TRUE, {}},
      {"Esc in \"Replace it?\" writes nothing", [](auto& d) { d.replace(401, "other").ok().answerKey(kKeyEscape).cancel(); },
       {{"Description", "found"}}, FALSE, {}},
      {"F6 and Shift-F6 switch pages", [](auto& d) {
         d.key(kKeyF6).then([] { EXPECT_EQ(activeTab(), 1); }).key(kKeyF6, kModShift).key(kKeyF6, kModShift);
         // Shift-F6 goes from page 1 to 0 and then wraps round to the last page, 3.
         d.then([] { EXPECT_EQ(activeTab(), 3); }).cancel();
       },
       {{"Description", "found"}}, FALSE, {}},
      {"Shift-Tab from the name reaches the tab row, where Right switches pages", [](auto& d) {
         d.key(winui::kKeyTab, kModShift).key(kKeyRight).then([] {
           EXPECT_EQ(activeTab(), 1);
           EXPECT_TRUE(winui::buildScene().windows.back().tabsFocused);
         });
         d.key(winui::kKeyTab).then([] { EXPECT_FALSE(winui::buildScene().windows.back().tabsFocused); });
         // Back on the tab row, Left returns to page 0, and Enter must act as OK from there too.
         d.key(winui::kKeyTab, kModShift).key(winui::kKeyLeft).key(kKeyEnter);
       },
       {{"Description", "found"}}, TRUE, {}},
      {"the help viewer pages with Space and closes with q",
       [](auto& d) { d.key(kKeyF1).answerKey(' ').answerKey(' ').answerKey('q').cancel(); },
       {{"Description", "found"}}, FALSE, {}},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=k", "DESC=found"}));
    // This second data source is what the "Replace it?" row collides with. Its description must
    // survive in every row.
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=other", "DESC=theirs"}));
    ScriptScope scope;
    c.keys(scope.display);
    EXPECT_EQ(configDataSource(ODBC_CONFIG_DSN, {"DSN=k"}, GetDesktopWindow()), c.ok) << c.what;
    for (const auto& [key, value] : c.file) EXPECT_EQ(entry(sandbox, "k", key), value) << c.what;
    EXPECT_EQ(entry(sandbox, "other", "Description"), "theirs") << c.what;
    // Leftover actions mean the sheet closed before the script was through, leftover answers that
    // an expected question never came, and unanswered that one came unforeseen.
    EXPECT_EQ(scope.display.pendingActions(), 0u) << c.what;
    EXPECT_EQ(scope.display.pendingAnswers(), 0u) << c.what;
    EXPECT_EQ(scope.display.unanswered, 0) << c.what;
    // The help row is recognised by the words in its description, so rewording it there means
    // changing this too.
    if (std::string(c.what).find("help viewer") == std::string::npos) {
      EXPECT_TRUE(scope.display.helps.empty()) << c.what;
    }
    // Looks for the expected texts in order and lets others stand between them. The position only
    // moves forward, and reaching the end means the text was not shown.
    size_t at = 0;
    for (const std::string& text : c.statusTexts) {
      while (at < scope.display.statusTexts.size() && scope.display.statusTexts[at] != text) ++at;
      EXPECT_LT(at, scope.display.statusTexts.size()) << c.what << ": no status \"" << text << "\"";
    }
    // A row that expects a status text is about a refused key, which must be heard as well as
    // read.
    if (!c.statusTexts.empty()) {
      EXPECT_GT(scope.display.beeps, 0) << c.what;
    }
  }
}

}  // namespace
