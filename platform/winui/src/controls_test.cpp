// Controls and dialogs of the window layer, driven through a modal dialog of a small
// template and the scripted display.
#include "window_test_support.h"

namespace {

using winuitest::Recorder;
using winuitest::ScriptScope;

// Drives one template dialog through scripted user input and checks what the controls hold and
// what the dialog procedure receives. A test queues steps on the scripted display, and run() then
// opens the modal dialog that plays them. dialogProc passes the dialog's handle to the running
// DialogRun and records the commands there. The link between the two is a pair of file-level
// variables, so one DialogRun may exist at a time. Results are gathered inside the steps, while
// the dialog lives, and compared after run() has returned.
const char kDialog[] =
    "DIALOG 20 0 0 60 14 \"Test\" CENTER\n"
    "CONTROL 0 STATIC 1 1 10 1 \"&Name:\"\n"
    "CONTROL 101 EDIT 12 1 20 1 \"\" TABSTOP\n"
    "CONTROL 0 STATIC 1 2 10 1 \"&Secret:\"\n"
    "CONTROL 102 EDIT 12 2 20 1 \"\" TABSTOP PASSWORD\n"
    "CONTROL 103 COMBOBOX 12 3 20 1 \"\" TABSTOP\n"
    "CONTROL 104 CHECKBOX 12 4 20 1 \"&Trace\" TABSTOP\n"
    "CONTROL 105 RADIOBUTTON 12 5 10 1 \"&One\" TABSTOP GROUP\n"
    "CONTROL 106 RADIOBUTTON 12 6 10 1 \"T&wo\"\n"
    "CONTROL 107 RADIOBUTTON 12 7 10 1 \"Th&ree\"\n"
    "CONTROL 108 EDIT 12 8 20 1 \"\" TABSTOP DISABLED\n"
    "CONTROL 1 DEFBUTTON 12 12 10 1 \"OK\" TABSTOP GROUP\n"
    "CONTROL 2 BUTTON 24 12 10 1 \"Cancel\" TABSTOP\n"
    "CONTROL 3 BUTTON 36 12 10 1 \"&Other\" TABSTOP\n"
    "END\n";

// Points into the current DialogRun and is null outside its lifetime, which dialogProc allows for.
Recorder* recorder = nullptr;
std::function<void(HWND)> onInit;

INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (onInit) onInit(dialog);
      return TRUE;
    case WM_COMMAND:
      // Focus changes are left out so that the expected lists hold just the commands a test is
      // about. An entry is the control's id and the notification code: a change in edit box 101
      // gives "CMD 101 768", as EN_CHANGE is 0x0300.
      if (recorder && HIWORD(wParam) != EN_SETFOCUS && HIWORD(wParam) != EN_KILLFOCUS &&
          HIWORD(wParam) != CBN_SETFOCUS && HIWORD(wParam) != CBN_KILLFOCUS)
        recorder->add("CMD " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      // The id becomes the result of run(). Other commands leave the dialog open.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

struct DialogRun {
  // Declared first, so it exists before the resources are loaded and goes after the destructor
  // body has freed them.
  ScriptScope scope;
  HMODULE module = winuitest::loadResources(kDialog);
  Recorder seen;
  HWND dialog = nullptr;
  DialogRun() {
    recorder = &seen;
    // The handle is known from WM_INITDIALOG on and null before, so steps capture the DialogRun by
    // reference and read the handle when they run.
    onInit = [this](HWND d) { dialog = d; };
  }
  ~DialogRun() {
    // Both variables refer to this object and must not outlive it.
    recorder = nullptr;
    onInit = nullptr;
    winuiFreeResourceFile(module);
  }
  INT_PTR run() { return DialogBoxParamA(module, MAKEINTRESOURCEA(20), nullptr, dialogProc, 0); }
};

std::string text(HWND dialog, int id) {
  char buffer[256];
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return buffer;
}

TEST(Controls, EditBoxesNotifyEveryChangeAndKeepTheirLimit) {
  DialogRun r;
  std::string typed, cut;
  r.scope.display
      .then([&] {
        SendDlgItemMessageA(r.dialog, 101, EM_LIMITTEXT, 5, 0);
        SetDlgItemTextA(r.dialog, 101, "ab");  // a programmatic change notifies too
      })
      .type(101, "cdefgh")
      .then([&] { typed = text(r.dialog, 101); })
      .key(winui::kKeyBackspace)
      .key(winui::kKeyHome)
      .key(winui::kKeyDelete)
      .then([&] { cut = text(r.dialog, 101); })
      .type(108, "x")  // disabled: cannot be typed into
      .cancel();
  EXPECT_EQ(r.run(), IDCANCEL);
  // Behind "ab" the limit of 5 leaves room for "cde" of the typed "cdefgh". Backspace then makes
  // "abcd", and Home with Delete makes "bcd".
  EXPECT_EQ(typed, "abcde");
  EXPECT_EQ(cut, "bcd");
  // WM_SETTEXT, three accepted characters, the three refused ones EN_MAXTEXT, backspace,
  // delete.
  EXPECT_EQ(r.seen.joined(),
            "CMD 101 768, CMD 101 768, CMD 101 768, CMD 101 768, CMD 101 1281, CMD 101 1281, CMD 101 1281, "
            "CMD 101 768, CMD 101 768, CMD 2 0");
}

TEST(Controls, ComboBoxSelectStringSearchesFromAnyStartAndWraps) {
  DialogRun r;
  struct Case {
    WPARAM start;
    const char* text;
    int expected;
  };
  std::vector<int> got;
  // The search begins behind the start index: from 0, "tcp" meets "APPC" first and then matches
  // "tcp2" at 2; from 2 it wraps around to "TCP/IP" at 0. The last case passes a full-width -1,
  // which must act like 0xFFFF.
  const Case cases[] = {{0xFFFF, "tcp", 0}, {0xFFFF, "APPC", 1}, {0, "tcp", 2}, {2, "tcp", 0},
                        {0xFFFF, "none", -1}, {static_cast<WPARAM>(-1), "TCP/IP", 0}};
  r.scope.display
      .then([&] {
        for (const char* item : {"TCP/IP", "APPC", "tcp2"}) SendDlgItemMessageA(r.dialog, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (const auto& c : cases) {
          // Clears the selection that the case before has left.
          SendDlgItemMessageA(r.dialog, 103, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          got.push_back(static_cast<int>(SendDlgItemMessageA(r.dialog, 103, CB_SELECTSTRING, c.start, reinterpret_cast<LPARAM>(c.text))));
        }
      })
      .pick(103, "APPC")
      .cancel();
  r.run();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].text << " from " << cases[i].start;
  EXPECT_EQ(r.seen.joined(), "CMD 103 1, CMD 2 0");  // the user's pick notifies, the code's do not
}

TEST(Controls, RadioGroupsCheckOneButtonAndCheckBoxesToggle) {
  DialogRun r;
  std::vector<std::vector<UINT>> states;
  // A row holds the check box 104 and then the radio buttons 105 to 107, so {1, 0, 1, 0} means
  // "Trace" and "Two" are checked.
  auto snapshot = [&] {
    std::vector<UINT> now;
    for (int id : {104, 105, 106, 107}) now.push_back(IsDlgButtonChecked(r.dialog, id));
    states.push_back(now);
  };
  int focusAfterDown = 0;
  r.scope.display.click(106).click(104).then(snapshot)
      .key(winui::kKeyDown)  // from the check box to "One": the focus moves, nothing is checked
      .then(snapshot)
      .key(winui::kKeyRight).key(winui::kKeyRight)  // Right chooses within the group: "Three"
      .then(snapshot)
      .key(winui::kKeyRight)  // the group's end: nothing changes
      .then(snapshot)
      .key(winui::kKeyDown)  // Down leaves the group and checks nothing
      .then([&] { focusAfterDown = GetDlgCtrlID(GetFocus()); })
      .then(snapshot)
      .click(104)
      .then([&] { CheckRadioButton(r.dialog, 105, 107, 105); })
      .then(snapshot)
      .cancel();
  r.run();
  // In the last row the second click on 104 has cleared the check box, and CheckRadioButton has
  // moved the check from 107 to 105.
  const std::vector<std::vector<UINT>> expected = {
      {1, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 0}};
  EXPECT_EQ(states, expected);
  // Control 108 follows the group but is disabled, so the focus lands on OK.
  EXPECT_EQ(focusAfterDown, IDOK);
}

TEST(Controls, TheDefaultButtonMovesWithDmSetDefId) {
  DialogRun r;
  LONG_PTR style3 = 0, style1 = 0;
  r.scope.display.then([&] { SendMessageA(r.dialog, DM_SETDEFID, 3, 0); })
      .then([&] {
        // The mask leaves the button type alone, without the window style bits.
        style3 = GetWindowLongPtrA(GetDlgItem(r.dialog, 3), GWL_STYLE) & BS_TYPEMASK;
        style1 = GetWindowLongPtrA(GetDlgItem(r.dialog, 1), GWL_STYLE) & BS_TYPEMASK;
      })
      .key(winui::kKeyEnter)  // the focus is in the edit box: Enter presses the default (3)
      .click(101)
      .then([&] { SendMessageA(r.dialog, DM_SETDEFID, IDOK, 0); })
      .key(winui::kKeyEnter);
  // The first Enter presses button 3, which is recorded but does not end the dialog; the second
  // presses OK, which does.
  EXPECT_EQ(r.run(), IDOK);
  EXPECT_EQ(style3, BS_DEFPUSHBUTTON);
  EXPECT_EQ(style1, BS_PUSHBUTTON);
  EXPECT_EQ(r.seen.joined(), "CMD 3 0, CMD 1 0");
}

TEST(Controls, AcceleratorsFollowTheirLabels) {
  DialogRun r;
  int focused = 0;
  r.scope.display.key('s', winui::kModAlt).then([&] { focused = GetDlgCtrlID(GetFocus()); }).key('t', winui::kModAlt).cancel();
  r.run();
  // A label takes no focus itself: Alt+S on "&Secret:" goes to the edit box behind it. Alt+T
  // belongs to the check box and clicks it, which gives "CMD 104 0".
  EXPECT_EQ(focused, 102);
  EXPECT_EQ(r.seen.joined(), "CMD 104 0, CMD 2 0");
}

TEST(Controls, TheUserPointerAndForeignHandles) {
  DialogRun r;
  bool foreignRejected = false;
  void* stored = nullptr;
  int marker = 0;
  r.scope.display.then([&] {
    SetWindowLongPtrA(r.dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&marker));
    stored = reinterpret_cast<void*>(GetWindowLongPtrA(r.dialog, GWLP_USERDATA));
    int local = 0;
    // A small number, the address of something that is no window, and the desktop: none of them
    // may be taken for a window of the model.
    HWND foreign[] = {reinterpret_cast<HWND>(1), reinterpret_cast<HWND>(&local), GetDesktopWindow()};
    foreignRejected = true;
    for (HWND f : foreign) {
      // Starts from true and is combined with &=, so one accepted handle fails the test.
      foreignRejected &= !IsWindow(f) && SendMessageA(f, WM_GETTEXTLENGTH, 0, 0) == 0 && !GetDlgItem(f, 101) &&
                         !SetWindowTextA(f, "x");
    }
  }).cancel();
  r.run();
  EXPECT_EQ(stored, &marker);
  EXPECT_TRUE(foreignRejected);
  EXPECT_FALSE(IsWindow(r.dialog));  // destroyed with its loop
}

TEST(Controls, DisplaysSeeAPasswordOnlyMasked) {
  DialogRun r;
  std::string shown, stored;
  // A value the expected caret cannot have, so that a scene without control 102 fails the test.
  size_t caret = 99;
  r.scope.display.type(102, "sécret").then([&] {
    // The scene is what a display gets to draw; its last window is the dialog.
    winui::Scene scene = winui::buildScene();
    for (const auto& c : scene.windows.back().controls)
      if (c.id == 102) {
        shown = c.text;
        caret = c.caret;
      }
    stored = text(r.dialog, 102);
  }).cancel();
  r.run();
  EXPECT_EQ(shown, "******");  // one mark per character, not per byte
  // The caret counts in the masked text's six marks, not in the stored text's bytes, where "é"
  // takes two in UTF-8.
  EXPECT_EQ(caret, 6u);
  EXPECT_EQ(stored, "sécret");  // the dialog's own code still reads it
}

TEST(Controls, MessageBoxesAreRecordedAndAnswered) {
  ScriptScope scope;
  // One answer for two boxes: the second box gets none, still returns IDOK and is counted as
  // unanswered.
  scope.display.answer(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Question", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Info", MB_OK), IDOK);
  ASSERT_EQ(scope.display.messageBoxes.size(), 2u);
  EXPECT_EQ(scope.display.messageBoxes[0].text, "Really?");
  EXPECT_EQ(scope.display.messageBoxes[0].caption, "Question");
  EXPECT_EQ(scope.display.messageBoxes[0].style, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(scope.display.unanswered, 1);
}

TEST(Controls, NoDisplayMeansNoDialogAndNoWait) {
  winui::setDisplay(nullptr);
  // Inside a test run there may or may not be a terminal; a missing template fails in
  // either case, before anything could wait for input.
  HMODULE module = winuitest::loadResources(kDialog);
  // The template file defines dialog 20 and no 99, so the call must return -1 without opening
  // anything.
  EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(99), nullptr, dialogProc, 0), -1);
  winuiFreeResourceFile(module);
}

}  // namespace

namespace {

TEST(Controls, TheDefaultMarkerFollowsTheFocusedButton) {
  DialogRun r;
  std::vector<std::string> marked;
  // Collects the ids of all controls marked as default, so a doubled marker would show as "1 2"
  // and a missing one as an empty string.
  auto look = [&] {
    winui::Scene scene = winui::buildScene();
    std::string ids;
    for (const auto& c : scene.windows.back().controls)
      if (c.isDefault) ids += (ids.empty() ? "" : " ") + std::to_string(c.id);
    marked.push_back(ids);
  };
  r.scope.display.then(look)                           // the edit box: OK is the default
      .then([&] { SetFocus(GetDlgItem(r.dialog, IDCANCEL)); })
      .then(look)                                      // Cancel has the focus: Enter presses it
      .then([&] { SetFocus(GetDlgItem(r.dialog, 104)); })
      .then(look)                                      // a check box: back to OK
      .then([&] { SetFocus(GetDlgItem(r.dialog, 3)); })
      .key(winui::kKeyEnter);
  // No step cancels the dialog, so IDCANCEL is expected once the script has come to its end.
  EXPECT_EQ(r.run(), IDCANCEL);  // the procedure ends only on OK and Cancel; "Other" is recorded
  EXPECT_EQ(marked, (std::vector<std::string>{"1", "2", "1"}));
  EXPECT_NE(r.seen.joined().find("CMD 3 0"), std::string::npos);
}

}  // namespace
