// The Advanced page's translator selection and the About page in the real sheet,
// through the installer: a translator chosen in the dialog is in odbc.ini after OK, and
// the About page shows the sandbox driver's file while its animation thread runs only
// while the page is active.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "hyvsetup/dsn_info.h"
#include "kqutl16/files.h"
#include "kqutl16/property_sheet.h"
#include "sheet_support.h"
#include "winui/translator_dialog.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::controlText;
using hyvtest::OdbcSandbox;
using hyvtest::pageControl;
using hyvtest::ScriptScope;

// Three are registered so that a test can start from one of them in the profile and still choose
// two others one after the other. The checks compare these names and paths as text with what
// stands in odbc.ini.
const char kNameA[] = "HYV Sheet Translator A";
const char kPathA[] = "/opt/hyvtest/libsheet_a.so";
const char kNameB[] = "HYV Sheet Translator B";
const char kPathB[] = "/opt/hyvtest/libsheet_b.so";
const char kNameC[] = "HYV Sheet Translator C";
const char kPathC[] = "/opt/hyvtest/libsheet_c.so";

// A failed ASSERT leaves only this function, not the test that called it, so a translator that
// could not be registered shows up again as failures in the caller's own checks. The tests call it
// once their OdbcSandbox exists.
void registerTranslators() {
  ASSERT_TRUE(OdbcSandbox::registerTranslator(kNameA, kPathA));
  ASSERT_TRUE(OdbcSandbox::registerTranslator(kNameB, kPathB));
  ASSERT_TRUE(OdbcSandbox::registerTranslator(kNameC, kPathC));
}

// Reads the user's odbc.ini afresh on each call, so it can also be used between two requests. The
// two markers keep a missing section and a missing entry apart from an entry that is stored empty,
// which comes back as "".
std::string profileEntry(const OdbcSandbox& sandbox, const std::string& dsn, const std::string& key) {
  auto ini = sandbox.user();
  const auto* section = ini.find(dsn);
  if (!section) return "<no section>";
  const auto* value = section->find(key);
  return value ? *value : "<no entry>";
}

// The three translator entries of a data source, compared as one value, so that a name paired with
// another translator's path or option fails the check.
struct Translation {
  std::string name, dll, option;
  bool operator==(const Translation&) const = default;
};
// googletest finds this operator through the type's namespace and prints both values with it when
// a comparison fails.
std::ostream& operator<<(std::ostream& o, const Translation& t) {
  return o << "{" << t.name << ", " << t.dll << ", " << t.option << "}";
}
Translation translationOf(const OdbcSandbox& sandbox, const std::string& dsn) {
  return {profileEntry(sandbox, dsn, "TranslationName"), profileEntry(sandbox, dsn, "TranslationDll"),
          profileEntry(sandbox, dsn, "TranslationOption")};
}

// The selection of the translator dialog, which is the active window while it runs.
std::string dialogSelection() {
  // Starts empty, so that a control that cannot be read does not give leftover bytes.
  char text[128] = "";
  GetDlgItemTextA(GetActiveWindow(), winuiTranslatorListId, text, sizeof(text));
  return text;
}

// Each case starts from translator A with option 3 in the profile, plays its clicks in the
// Advanced page and its dialog, closes the sheet with OK and compares all three entries. The steps
// are only queued while the script is built; they run inside configDataSource, so what their
// lambdas capture by reference must live until that call returns.
TEST(TranslatorSelection, TheChoiceOfTheSheetIsInOdbcIniAfterOk) {
  struct Case {
    const char* name;
    std::function<void(winui::ScriptedDisplay&, std::vector<std::string>&)> onAdvancedPage;
    Translation expected;
  };
  // Button 305 opens the translator dialog. The selection is read before the case picks anything,
  // so it is what the dialog itself started with.
  auto open = [](winui::ScriptedDisplay& d, std::vector<std::string>& starts) {
    d.click(305).then([&starts] { starts.push_back(dialogSelection()); });
  };
  const Case cases[] = {
      {"a translator with its option",
       [&](auto& d, auto& s) {
         open(d, s);
         d.pick(winuiTranslatorListId, kNameB).replace(winuiTranslatorOptionId, "12").ok();
       },
       {kNameB, kPathB, "12"}},
      {"cancelling the dialog changes nothing",
       [&](auto& d, auto& s) {
         open(d, s);
         // Cancel drops the pick of B, so the expected values are the ones the loop below stored:
         // A, its path and 3.
         d.pick(winuiTranslatorListId, kNameB).cancel();
       },
       {kNameA, kPathA, "3"}},
      {"no translator writes empty entries and 0",
       [&](auto& d, auto& s) {
         open(d, s);
         // The stored option 3 does not survive here: without a translator the name and path are
         // written empty and the option as 0. As profileEntry marks missing entries, the two empty
         // strings also prove that the entries exist.
         d.pick(winuiTranslatorListId, WINUI_NO_TRANSLATOR_TEXT).ok();
       },
       {"", "", "0"}},
      {"of two choices the second is kept, and each starts from the profile",
       [&](auto& d, auto& s) {
         open(d, s);
         d.pick(winuiTranslatorListId, kNameB).replace(winuiTranslatorOptionId, "1").ok();
         // The dialog is opened again after B was accepted but before the sheet's OK has written
         // anything. The loop below expects A at both openings, so the second start must not show
         // B.
         open(d, s);
         d.pick(winuiTranslatorListId, kNameC).replace(winuiTranslatorOptionId, "2").ok();
       },
       {kNameC, kPathC, "2"}},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    registerTranslators();
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=tr", "DESC=kept"}));
    // The starting translator is put straight into the section, so the case does not depend on the
    // dialog to set up its own beginning.
    ASSERT_TRUE(SQLWritePrivateProfileString("tr", "TranslationName", kNameA, "ODBC.INI"));
    ASSERT_TRUE(SQLWritePrivateProfileString("tr", "TranslationDll", kPathA, "ODBC.INI"));
    ASSERT_TRUE(SQLWritePrivateProfileString("tr", "TranslationOption", "3", "ODBC.INI"));
    ScriptScope scope;
    std::vector<std::string> starts;
    scope.display.page(1);
    c.onAdvancedPage(scope.display, starts);
    // This OK is for the sheet; the OK or Cancel queued by the case has closed only the translator
    // dialog.
    scope.display.ok();
    ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=tr"}, GetDesktopWindow())) << c.name;
    EXPECT_EQ(translationOf(sandbox, "tr"), c.expected) << c.name;
    // The sheet's OK must leave a value that no step touched as the silent add stored it.
    EXPECT_EQ(profileEntry(sandbox, "tr", "Description"), "kept") << c.name;
    for (const auto& s : starts) EXPECT_EQ(s, kNameA) << c.name << ": the dialog starts from the profile";
    EXPECT_TRUE(scope.display.messageBoxes.empty()) << c.name;
  }
}

// The sheet opens without a data source name, so the name typed in box 401 decides the section.
// The option box is not touched, and the new section gets 0 as its option.
TEST(TranslatorSelection, ANewDataSourceStartsWithNoTranslatorAndGetsTheChoice) {
  OdbcSandbox sandbox;
  registerTranslators();
  ScriptScope scope;
  std::string start;
  scope.display.type(401, "fresh").page(1).click(305).then([&] { start = dialogSelection(); });
  // The first OK accepts the translator dialog, the second one the sheet.
  scope.display.pick(winuiTranslatorListId, kNameA).ok().ok();
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(start, WINUI_NO_TRANSLATOR_TEXT);
  EXPECT_EQ(translationOf(sandbox, "fresh"), (Translation{kNameA, kPathA, "0"}));
}

// Only the translator is changed in the dialog, not its option, so the stored 7 must be offered
// there and go on to B: the section ends as B, B's path and 7. Control 359 of the page must name B
// as soon as the dialog is accepted, before the sheet's OK writes anything.
TEST(TranslatorSelection, TheDialogStartsFromTheStoredOptionAndThePageNamesTheTranslator) {
  OdbcSandbox sandbox;
  registerTranslators();
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=opt"}));
  ASSERT_TRUE(SQLWritePrivateProfileString("opt", "TranslationName", kNameA, "ODBC.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("opt", "TranslationDll", kPathA, "ODBC.INI"));
  ASSERT_TRUE(SQLWritePrivateProfileString("opt", "TranslationOption", "7", "ODBC.INI"));
  ScriptScope scope;
  std::string shownBefore, optionOffered, shownAfter;
  scope.display.page(1)
      .then([&] { shownBefore = controlText(pageControl(359)); })
      .click(305)
      .then([&] {
        char text[32] = "";
        GetDlgItemTextA(GetActiveWindow(), winuiTranslatorOptionId, text, sizeof(text));
        optionOffered = text;
      })
      .pick(winuiTranslatorListId, kNameB)
      .ok()
      .then([&] { shownAfter = controlText(pageControl(359)); })
      .ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=opt"}, GetDesktopWindow()));
  EXPECT_EQ(shownBefore, kNameA);
  EXPECT_EQ(optionOffered, "7");
  EXPECT_EQ(shownAfter, kNameB);
  EXPECT_EQ(translationOf(sandbox, "opt"), (Translation{kNameB, kPathB, "7"}));
}

// The threads of this process.
int threadCount() {
  // Linux lists one directory per thread here; names that begin with a dot are the directory's own
  // entries and are not counted. If the directory cannot be opened the result is 0.
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The record is reached through the pointer kept with the active page's window, so this works only
// from a script step, while the sheet is open.
DSNInfoStruct* sheetRecord() { return static_cast<DSNInfoStruct*>(wvGetWinPointer(hyvtest::activePage())); }

// Waits (bounded) until the About page's light shows a frame of the animation.
bool animationSeen() {
  // Up to 300 looks 10 ms apart, about three seconds in all. The resting text "* * *" does not
  // count as a frame; any other text does.
  for (int i = 0; i < 300; ++i) {
    if (controlText(pageControl(603)) != "* * *") return true;
    Sleep(10);
  }
  return false;
}

// The script visits the About page, leaves it and comes back, counting threads at each stop. The
// counts are compared with a baseline taken inside the first step, when the sheet is already up,
// so threads that exist by then do not matter; the animation must add exactly one.
TEST(AboutPage, ShowsTheSandboxDriverAndAnimatesOnlyWhileActive) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  const std::string driver = HYV_SQLITE_ODBC_DRIVER;
  struct stat st {};
  ASSERT_EQ(stat(driver.c_str(), &st), 0);
  char date[64] = "";
  long size = 0;
  // The expected date text comes from the same helper library, while the expected size is taken
  // from stat.
  bosFileDateSize(driver.c_str(), date, &size);
  std::string path, shownDate, shownSize, description;
  bool vendorHeadingVisible = true, animatedFirst = false, animatedAgain = false;
  int baseline = 0, whileActive = 0, afterLeaving = 0, whileActiveAgain = 0;
  std::string lightAfterLeaving;
  // Starts as a pointer that is not null, and vendorHeadingVisible as true, so that a step that
  // did not run cannot pass for the expected result.
  void* threadAfterLeaving = reinterpret_cast<void*>(1);
  HWND about = nullptr;
  scope.display.then([&] { baseline = threadCount(); })
      .page(3)
      .then([&] {
        // Kept because pageControl looks at the active page: once page 0 is shown, the light can
        // be reached only through this handle.
        about = hyvtest::activePage();
        path = controlText(pageControl(605));
        shownDate = controlText(pageControl(607));
        shownSize = controlText(pageControl(608));
        description = controlText(pageControl(606));
        vendorHeadingVisible = IsWindowVisible(pageControl(612));
        // Waiting for a frame before counting makes sure that the animation thread is running when
        // the threads are counted.
        animatedFirst = animationSeen();
        whileActive = threadCount();
      })
      .page(0)
      .then([&] {
        // Leaving the page returned only after the animation thread had ended.
        afterLeaving = threadCount();
        threadAfterLeaving = sheetRecord()->aboutAnimation.animThread;
        lightAfterLeaving = controlText(GetDlgItem(about, 603));
      })
      .page(3)
      .then([&] {
        animatedAgain = animationSeen();
        whileActiveAgain = threadCount();
      })
      .cancel();
  EXPECT_FALSE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(path, driver);
  EXPECT_EQ(shownDate, date);
  EXPECT_EQ(shownSize, std::to_string(static_cast<long>(st.st_size)) + " bytes");
  // A search backwards from position 0 can match only at the start, so this compares the beginning
  // of the text and leaves the rest open.
  EXPECT_EQ(description.rfind("Sets up data sources", 0), 0u) << description;
  EXPECT_FALSE(vendorHeadingVisible);
  EXPECT_TRUE(animatedFirst);
  EXPECT_EQ(whileActive, baseline + 1);
  EXPECT_EQ(afterLeaving, baseline);
  EXPECT_EQ(threadAfterLeaving, nullptr);
  EXPECT_EQ(lightAfterLeaving, "* * *") << "the animation left its resting text before the page was left";
  EXPECT_TRUE(animatedAgain) << "coming back starts a new animation";
  EXPECT_EQ(whileActiveAgain, baseline + 1);
  EXPECT_EQ(threadCount(), baseline) << "cancelling on the About page ended the animation";
}

// The section's Driver entry holds the driver's description, not a path, so the page has to look
// the file up before it can show it. OK is pressed while the About page is active: it must end the
// animation and also save the description edited on the General page.
TEST(AboutPage, OkOnTheAboutPageEndsTheAnimationAndWritesADescribedDataSource) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=about", "DESC=before"}));
  ASSERT_EQ(profileEntry(sandbox, "about", "Driver"), OdbcSandbox::driverName()) << "the installer writes the description";
  ScriptScope scope;
  std::string path;
  int baseline = 0, whileActive = 0;
  scope.display.then([&] { baseline = threadCount(); })
      .replace(402, "after")
      .page(3)
      .then([&] {
        path = controlText(pageControl(605));
        // Called for its wait, so that the count below is taken once the animation has had time to
        // start.
        animationSeen();
        whileActive = threadCount();
      })
      .ok();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=about"}, GetDesktopWindow()));
  EXPECT_EQ(path, HYV_SQLITE_ODBC_DRIVER) << "the description is resolved through odbcinst.ini";
  EXPECT_EQ(whileActive, baseline + 1);
  EXPECT_EQ(threadCount(), baseline);
  EXPECT_EQ(profileEntry(sandbox, "about", "Description"), "after");
}

TEST(AboutPage, RunAsADialogFromTheGeneralPageItAnimatesAndItsButtonsCloseIt) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  int baseline = 0, whileOpen = 0;
  bool animated = false;
  std::string caption;
  scope.display.then([&] {
    // SendMessageA returns only when the modal dialog has closed, so the steps queued below run
    // inside this call.
    baseline = threadCount();
    // Command 600 of the General page runs template 5 modally; the script goes on in it.
    SendMessageA(hyvtest::activePage(), WM_COMMAND, 600, 0);
  });
  // The dialog's script: look, then close it with Esc (its Cancel command).
  scope.display.then([&] {
    char text[64] = "";
    GetWindowTextA(GetActiveWindow(), text, sizeof(text));
    caption = text;
    for (int i = 0; i < 300 && !animated; ++i) {
      // The dialog is the active window and not a page of the sheet, so its light is looked up
      // here directly instead of through animationSeen.
      animated = controlText(GetDlgItem(GetActiveWindow(), 603)) != "* * *";
      Sleep(10);
    }
    whileOpen = threadCount();
  }).escape();
  // Escape has closed the dialog; this Cancel is for the sheet beneath it.
  scope.display.cancel();
  EXPECT_FALSE(configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow()));
  EXPECT_EQ(caption, "About");
  EXPECT_TRUE(animated);
  EXPECT_EQ(whileOpen, baseline + 1);
  EXPECT_EQ(threadCount(), baseline);
}

// The name typed on the General page is applied from the About page, and the script then cancels.
// The Protocol entry checked at the end was not typed by any step, so it shows that Apply Now
// wrote the section's default values and that Cancel left them there.
TEST(AboutPage, TakesTheFocusOpensTheSheetsHelpAndAnimatesOnAfterApplyNow) {
  OdbcSandbox sandbox;
  ScriptScope scope;
  bool okFocused = false, animatesAfterApply = false;
  scope.display.type(401, "ab").page(3)
      .then([&] { okFocused = GetFocus() == GetDlgItem(GetActiveWindow(), IDOK) && IsWindowVisible(GetFocus()); })
      .key(winui::kKeyF1)
      .applyNow()
      .then([&] {
        animatesAfterApply = sheetRecord()->aboutAnimation.animThread != nullptr;
        // A frame drawn after the apply shows the animation runs.
        SetWindowTextA(pageControl(603), "* * *");
        // The light was just set back to its resting text, so a frame drawn before the apply
        // cannot be taken for a new one.
        animatesAfterApply = animatesAfterApply && animationSeen();
      })
      .cancel();
  configDataSource(ODBC_ADD_DSN, {}, GetDesktopWindow());
  EXPECT_TRUE(okFocused);
  ASSERT_EQ(scope.display.helps.size(), 1u);
  EXPECT_EQ(scope.display.helps[0].context, 500u);
  EXPECT_TRUE(scope.display.helps[0].found);
  EXPECT_EQ(scope.display.helps[0].title, "The setup sheet");
  EXPECT_TRUE(animatesAfterApply);
  EXPECT_EQ(hyvtest::entry(sandbox, "ab", "Protocol"), "TCP/IP") << "Apply Now on the About page wrote";
}

}  // namespace
