// Cancel means what it says: the file afterwards holds what the sheet found, except what
// OK or Apply Now wrote. Test Connect saves before it connects, a page change after a
// refused save only checks, values of the request are edits, and the cancel's message
// (which the tool turns into its exit status) follows what is in the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "request_outcome_test_support.h"
#include "sheet_support.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::entry;
using hyvtest::OdbcSandbox;
using hyvtest::ScriptScope;

// Reads the sheet that is active at the moment of the call, so it is of use only inside a then()
// step, which runs while the request has its sheet open.
bool applyNowEnabled() { return IsWindowEnabled(GetDlgItem(GetActiveWindow(), IDAPPLY_NOW)) != FALSE; }

// Each case gets a fresh sandbox with two data sources, queues its keys, runs one configure
// request on cx and then compares four things: the message boxes, the file, the outcome code and
// the installer's message.
TEST(SheetCancel, TheFileAfterwardsHoldsWhatTheSheetFoundExceptWhatAnApplyWrote) {
  // kAsFound demands the whole file unchanged. kApplied covers both a sheet closed with OK and one
  // cancelled after Apply Now. kKept is a cancel that leaves the values Test Connect saved.
  enum Outcome { kAsFound, kApplied, kKept };
  struct Case {
    const char* what;
    std::vector<std::string> request;  // elements after DSN=cx
    // Takes the sandbox as well, so that a step can change the file behind the sheet's back.
    std::function<void(winui::ScriptedDisplay&, const OdbcSandbox&)> keys;
    std::vector<std::string> questions;  // the message boxes' texts, in order, by prefix
    Outcome outcome;
    std::string description, database;  // in the file afterwards
  };
  const std::string discard = "Discard the changes?";
  const Case cases[] = {
      {"Test Connect of a bad database, Esc, Yes", {},
       [](auto& d, auto&) { d.replace(355, "/nonexistent/x.db").click(351).answer(IDOK).escape().answer(IDYES); },
       {"", discard}, kAsFound, "found", "/tmp/found.db"},
      {"Test Connect under the name of another data source, Yes to replace it, Esc, Yes: both come back", {},
       [](auto& d, auto&) { d.replace(401, "other").click(351).answer(IDYES).answer(IDOK).escape().answer(IDYES); },
       {"A data source named \"other\" exists already", "", discard}, kAsFound, "found", "/tmp/found.db"},
      {"Test Connect without an edit, Esc: no question", {},
       [](auto& d, auto&) { d.click(351).answer(IDOK).escape(); },
       {""}, kAsFound, "found", "/tmp/found.db"},
      {"Test Connect, then Apply Now: the apply stays", {},
       [](auto& d, auto&) { d.replace(402, "mine").click(351).answer(IDOK).applyNow().escape(); },
       {""}, kApplied, "mine", "/tmp/found.db"},
      {"a refused save, mended, a page change, Esc, Yes", {},
       [](auto& d, auto&) {
         // The edit of 402 stays pending throughout. Port 99999 is beyond the largest TCP port,
         // 65535, so OK is refused with a message box; 5179 mends it. The page change must then
         // write nothing, or Yes to the discard question would not leave the file as found.
         d.type(402, " x").replace(327, "99999").ok().answer(IDOK).replace(327, "5179").page(1).escape().answer(IDYES);
       },
       {"The value of Port is refused", discard}, kAsFound, "found", "/tmp/found.db"},
      {"an apply that puts the value back changes nothing", {},
       [](auto& d, auto&) { d.replace(402, "other").applyNow().replace(402, "found").applyNow().cancel(); },
       {}, kAsFound, "found", "/tmp/found.db"},
      {"values of the request, Esc asks, Yes", {"DESC=From the command line", "PORT=6000"},
       [](auto& d, auto&) { d.then([] { EXPECT_TRUE(applyNowEnabled()); }).escape().answer(IDYES); },
       {discard}, kAsFound, "found", "/tmp/found.db"},
      {"values of the request, OK writes them", {"DESC=From the command line"},
       [](auto& d, auto&) { d.ok(); }, {}, kApplied, "From the command line", "/tmp/found.db"},
      {"a value of the request the file holds is no edit", {"DESC=found"},
       [](auto& d, auto&) { d.then([] { EXPECT_FALSE(applyNowEnabled()); }).escape(); },
       {}, kAsFound, "found", "/tmp/found.db"},
      {"a list value in its long form, written as the file holds it, is no edit", {"DP=15 - fifteen"},
       [](auto& d, auto&) { d.then([] { EXPECT_FALSE(applyNowEnabled()); }).escape(); },
       {}, kAsFound, "found", "/tmp/found.db"},
      {"Test Connect, another program changes the section, Esc, Yes, No: its change stays", {},
       [](auto& d, auto& s) {
         // The step sits between the click and the answer to its message box, so the file changes
         // after Test Connect has saved but before the cancel tries to put the old values back.
         d.replace(402, "mine").click(351).then([&s] {
           std::string text = hyvtest::readFile(s.userIni());
           // 12 is the length of "TcpPort=5179". Were that text absent, find would give npos and
           // replace would throw std::out_of_range.
           hyvtest::writeFile(s.userIni(), text.replace(text.find("TcpPort=5179"), 12, "TcpPort=7000"));
         });
         d.answer(IDOK).escape().answer(IDYES).answer(IDNO);
       },
       {"", discard, "The data source \"cx\" was changed by another program after Test Connect"}, kKept, "mine",
       "/tmp/found.db"},
  };
  for (const Case& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=cx", "DESC=found", "DB=/tmp/found.db"}));
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=other", "DESC=theirs", "DB=/tmp/theirs.db"}));
    // Taken after both adds, so the comparison also covers the section of "other", which one case
    // overwrites and expects back.
    const std::string before = hyvtest::readFile(sandbox.userIni());
    ScriptScope scope;
    // This only queues the steps; they play during the configDataSource call below, so the script
    // must be complete before it.
    c.keys(scope.display, sandbox);
    std::vector<std::string> request{"DSN=cx"};
    request.insert(request.end(), c.request.begin(), c.request.end());
    // The window handle makes this request show the sheet, whereas the adds above pass none and
    // run silently.
    const BOOL closedWithOk = configDataSource(ODBC_CONFIG_DSN, request, GetDesktopWindow());
    std::vector<std::string> texts;
    for (const auto& box : scope.display.messageBoxes) texts.push_back(box.text);
    // Must be fatal: the loop below indexes c.questions by the position of each box.
    ASSERT_EQ(texts.size(), c.questions.size()) << c.what;
    EXPECT_EQ(scope.display.unanswered, 0) << c.what;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rfind(c.questions[i], 0), 0u) << c.what << ": " << texts[i];
    EXPECT_EQ(entry(sandbox, "cx", "Description"), c.description) << c.what;
    EXPECT_EQ(entry(sandbox, "cx", "Database"), c.database) << c.what;
    // An apply that is later undone by a second apply also belongs here: "found" to "other" and
    // back leaves identical bytes.
    if (c.outcome == kAsFound) {
      EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before) << c.what;
    }
    const int32_t code = hyvtest::lastRequestResult().outcome;
    if (closedWithOk) {
      EXPECT_EQ(c.outcome, kApplied) << c.what;
      EXPECT_EQ(code, hyvRequestSucceeded) << c.what;
      // A request that succeeded has no cancel message to compare.
      continue;
    }
    // The library's code says what the message says, for programs that must not read it.
    EXPECT_EQ(code, c.outcome == kAsFound  ? hyvRequestCancelled
                    : c.outcome == kApplied ? hyvRequestCancelledAfterApply
                                            : hyvRequestCancelledKept)
        << c.what;
    const auto errors = hyvtest::installerErrors();
    // Guards the back() below, which is undefined on an empty list.
    ASSERT_FALSE(errors.empty()) << c.what;
    const std::string& message = errors.back().message;
    const std::string expected =
        c.outcome == kAsFound  ? "The setup was cancelled; nothing was changed"
        : c.outcome == kApplied ? "The setup was cancelled after Apply Now had written the data source 'cx'; those changes stay"
                                : "The setup was cancelled, but Test Connect or Bind Packages had written the data source "
                                  "'cx'; those values stay";
    // Compared in full, unlike the message boxes, which are matched by prefix.
    EXPECT_EQ(message, expected) << c.what;
  }
}

}  // namespace
