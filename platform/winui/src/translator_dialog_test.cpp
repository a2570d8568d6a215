// The translator selection dialog with the scripted display: what it starts with, what
// each way of closing it returns, and how it refuses an option that is not a number.
#include "winui/translator_dialog.h"

#include <string>
#include <vector>

#include "window_test_support.h"

namespace {

using winuitest::ScriptScope;

// Each test queues user actions on the scripted display and then calls winuiTranslatorDialog,
// which plays them and returns. Where the contents matter, a look step copies them into a Shown
// while the dialog is still open. The outputs start with recognisable values, so an untouched
// result can be told from a written one. The fixed table gives "Latin Table" index 0 and "Upper
// Case" index 1.
const WinuiTranslatorChoice kChoices[] = {
    {"Latin Table", "/opt/tr/liblatin.so"},
    {"Upper Case", "/opt/tr/libupper.so"},
};

// Reads a control's text. For the combo box this is the selected entry, and the buffer starts
// empty so that a failed read yields "".
std::string text(HWND dialog, int id) {
  char buffer[256] = "";
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return buffer;
}

// Holds copies, because the dialog's windows are destroyed before winuiTranslatorDialog returns
// and the assertions run after that.
struct Shown {
  std::string selection, path, option;
  bool optionEnabled = false;
  std::vector<std::string> entries;
};

// Looks at the dialog as it is shown (it is the active window).
std::function<void()> look(Shown* shown) {
  // The returned step keeps only the pointer, so the Shown must outlive the dialog call. The
  // entries are appended, so each Shown serves a single look.
  return [shown] {
    HWND d = GetActiveWindow();
    shown->selection = text(d, winuiTranslatorListId);
    shown->path = text(d, winuiTranslatorPathId);
    shown->option = text(d, winuiTranslatorOptionId);
    shown->optionEnabled = IsWindowEnabled(GetDlgItem(d, winuiTranslatorOptionId));
    int n = static_cast<int>(SendDlgItemMessageA(d, winuiTranslatorListId, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char entry[64];
      SendDlgItemMessageA(d, winuiTranslatorListId, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      shown->entries.push_back(entry);
    }
  };
}

TEST(TranslatorDialog, StartsFromTheGivenNameAndOption) {
  struct Case {
    const char* selectedName;
    std::string selection, path;
    bool optionEnabled;
  };
  // The first case differs from the table only in letter case and must still match. The last name
  // is in no entry and falls back to "No translator", as the empty and null names do.
  const Case cases[] = {
      {"upper case", "Upper Case", "/opt/tr/libupper.so", true},
      {"", WINUI_NO_TRANSLATOR_TEXT, "", false},
      {nullptr, WINUI_NO_TRANSLATOR_TEXT, "", false},
      {"Gone Away", WINUI_NO_TRANSLATOR_TEXT, "", false},
  };
  for (const auto& c : cases) {
    ScriptScope scope;
    Shown shown;
    scope.display.then(look(&shown)).cancel();
    // With two choices the dialog can only produce -1, 0 or 1, so a 7 afterwards proves that
    // cancel wrote nothing.
    int chosen = 7;
    DWORD option = 42;
    EXPECT_EQ(winuiTranslatorDialog(nullptr, kChoices, 2, c.selectedName, &chosen, &option), IDCANCEL);
    EXPECT_EQ(shown.entries, (std::vector<std::string>{"No translator", "Latin Table", "Upper Case"}));
    EXPECT_EQ(shown.selection, c.selection) << (c.selectedName ? c.selectedName : "(null)");
    EXPECT_EQ(shown.path, c.path);
    // The number is shown in all four cases, including those where the field is disabled.
    EXPECT_EQ(shown.option, "42");
    EXPECT_EQ(shown.optionEnabled, c.optionEnabled);
    EXPECT_EQ(chosen, 7) << "cancel leaves the results alone";
    EXPECT_EQ(option, 42u);
  }
}

TEST(TranslatorDialog, ReturnsTheChoiceAndTheOption) {
  struct Case {
    const char* name;
    std::function<void(winui::ScriptedDisplay&)> script;
    int chosen;
    DWORD option;
  };
  const Case cases[] = {
      {"pick and type",
       [](auto& d) { d.pick(winuiTranslatorListId, "Latin Table").replace(winuiTranslatorOptionId, "4294967295"); },
       0, 4294967295u},
      {"empty option is 0",
       [](auto& d) { d.pick(winuiTranslatorListId, "Upper Case").replace(winuiTranslatorOptionId, ""); }, 1, 0},
      {"letters are not typed", [](auto& d) { d.pick(winuiTranslatorListId, "Upper Case").replace(winuiTranslatorOptionId, "1x2"); },
       1, 12},
      {"no translator", [](auto& d) { d.pick(winuiTranslatorListId, WINUI_NO_TRANSLATOR_TEXT); }, -1, 0},
  };
  for (const auto& c : cases) {
    ScriptScope scope;
    Shown shown;
    c.script(scope.display);
    // The look is queued after the case's own actions and before OK, so it sees the path that
    // belongs to the new pick.
    scope.display.then(look(&shown)).ok();
    int chosen = 99;
    // Differs from each expected option, so the 0 of the "no translator" case shows that the old 5
    // was dropped and not passed through.
    DWORD option = 5;
    EXPECT_EQ(winuiTranslatorDialog(nullptr, kChoices, 2, "Upper Case", &chosen, &option), IDOK) << c.name;
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(option, c.option) << c.name;
    // -1 stands for no translator and cannot index kChoices.
    if (c.chosen >= 0) {
      EXPECT_EQ(shown.path, kChoices[c.chosen].path) << c.name;
    }
    // No case is refused. In "1x2" the x is lost while typing, so the parser sees just 12.
    EXPECT_TRUE(scope.display.messageBoxes.empty()) << c.name;
  }
}

TEST(TranslatorDialog, RefusesAnOptionAbove32BitsAndStaysOpen) {
  ScriptScope scope;
  // 4294967296 has ten digits, so neither the length limit nor the digits-only style stops it; the
  // range check at OK has to. The first ok() therefore leaves the dialog open for the second
  // replace.
  scope.display.pick(winuiTranslatorListId, "Latin Table")
      .replace(winuiTranslatorOptionId, "4294967296")
      .ok()
      .replace(winuiTranslatorOptionId, "17")
      .ok();
  int chosen = -5;
  DWORD option = 0;
  EXPECT_EQ(winuiTranslatorDialog(nullptr, kChoices, 2, nullptr, &chosen, &option), IDOK);
  // Exactly one warning: the first OK raised it, and the second one passed with 17.
  ASSERT_EQ(scope.display.messageBoxes.size(), 1u);
  EXPECT_EQ(scope.display.messageBoxes[0].style, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(option, 17u);
}

TEST(TranslatorDialog, EscapeCancelsAndAnEmptyListStillOffersNoTranslator) {
  ScriptScope scope;
  Shown shown;
  scope.display.then(look(&shown)).escape();
  int chosen = 3;
  DWORD option = 0;
  // A count of 0 makes the null array valid, and the name "x" has nothing to match.
  EXPECT_EQ(winuiTranslatorDialog(nullptr, nullptr, 0, "x", &chosen, &option), IDCANCEL);
  EXPECT_EQ(shown.entries, std::vector<std::string>{"No translator"});
  EXPECT_EQ(chosen, 3);
}

TEST(TranslatorDialog, ItsFieldsKeepABlankBeforeTheBorder) {
  // A field's closing bracket stands in the cell right of its box; a blank must follow
  // it before the dialog's border.
  ScriptScope scope;
  std::vector<std::pair<int, int>> gaps;  // {id, cells between bracket and border}
  scope.display
      .then([&] {
        HWND d = GetActiveWindow();
        RECT dialog;
        GetWindowRect(d, &dialog);
        for (int id : {winuiTranslatorListId, winuiTranslatorOptionId}) {
          RECT field;
          GetWindowRect(GetDlgItem(d, id), &field);
          // The border is in column right - 1 and the bracket in column field.right. For the list
          // in a dialog at column 0 that is (70 - 1) - 67 - 1 = 1 blank.
          gaps.push_back({id, (dialog.right - 1) - field.right - 1});
        }
      })
      .cancel();
  int chosen = 0;
  DWORD option = 0;
  winuiTranslatorDialog(nullptr, kChoices, 2, nullptr, &chosen, &option);
  // Makes sure the step ran and measured both fields; the loop below would pass on an empty
  // vector.
  ASSERT_EQ(gaps.size(), 2u);
  for (const auto& [id, gap] : gaps) EXPECT_GE(gap, 1) << "field " << id;
}

TEST(TranslatorDialog, BadArgumentsShowNothing) {
  int chosen = 3;
  DWORD option = 9;
  ScriptScope scope;
  // One bad argument per call: a null array with a positive count, a negative count, and a null
  // output pointer.
  EXPECT_EQ(winuiTranslatorDialog(nullptr, nullptr, 2, nullptr, &chosen, &option), -1);
  EXPECT_EQ(winuiTranslatorDialog(nullptr, kChoices, -1, nullptr, &chosen, &option), -1);
  EXPECT_EQ(winuiTranslatorDialog(nullptr, kChoices, 2, nullptr, nullptr, &option), -1);
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(option, 9u);
  // The calls must fail before a modal loop starts, not open a dialog and close it again.
  EXPECT_EQ(scope.display.modalsStarted.size(), 0u);
}

}  // namespace
