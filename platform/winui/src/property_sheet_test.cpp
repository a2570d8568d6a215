// The property-sheet runner with small pages of its own: the order of notifications, and
// how refusals, apply, cancel, help and frame buttons behave.
#include <map>

#include "window_test_support.h"

namespace {

using winuitest::Recorder;
using winuitest::ScriptScope;

// Template ids 10 to 12 have to match the 10 + i that Sheet puts into page i. The edit 101 on page
// 0 is what the tests type into to mark that page as changed.
const char kPages[] =
    "DIALOG 10 0 0 76 18 \"One\" CHILD\n"
    "CONTROL 101 EDIT 2 1 20 1 \"\" TABSTOP\n"
    "CONTROL 102 CHECKBOX 2 3 20 1 \"&Check\" TABSTOP\n"
    "END\n"
    "DIALOG 11 0 0 76 18 \"Two\" CHILD\n"
    "CONTROL 201 EDIT 2 1 20 1 \"\" TABSTOP\n"
    "END\n"
    "DIALOG 12 0 0 76 18 \"Three\" CHILD\n"
    "CONTROL 301 BUTTON 2 1 20 1 \"&Press\" TABSTOP\n"
    "END\n";

// Per page: what it saw, and how it answers.
struct PageBehaviour {
  Recorder recorder;
  // Zero lets the sheet leave the page; nonzero refuses, whether the cause is a page switch or OK.
  LONG_PTR killActiveResult = 0;
  LONG_PTR applyResult = PSNRET_NOERROR;
};
// Lets pageProc find the behaviour of a page from its window alone. ~Sheet empties the map, so a
// window handle reused by a later sheet cannot lead to a PageBehaviour that is already gone.
std::map<HWND, PageBehaviour*> pageOf;

// One procedure serves the three pages. WM_INITDIALOG brings the PROPSHEETPAGEA, whose lParam is
// the PageBehaviour set by Sheet; later messages carry no such pointer, so it is remembered in
// pageOf.
INT_PTR pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
    auto* behaviour = reinterpret_cast<PageBehaviour*>(psp->lParam);
    pageOf[page] = behaviour;
    behaviour->recorder.add("INIT");
    return TRUE;
  }
  // A message that arrives before WM_INITDIALOG finds no entry and is left to the default
  // handling.
  PageBehaviour* b = pageOf.count(page) ? pageOf[page] : nullptr;
  if (!b) return FALSE;
  if (message == WM_NOTIFY) {
    auto* n = reinterpret_cast<NMHDR*>(lParam);
    b->recorder.add(winuitest::notificationName(n->code));
    // TRUE only says that the notification was handled. The answer itself goes into DWLP_MSGRESULT
    // and must be stored before the return.
    if (n->code == PSN_KILLACTIVE) SetWindowLongPtrA(page, DWLP_MSGRESULT, b->killActiveResult);
    if (n->code == PSN_APPLY) SetWindowLongPtrA(page, DWLP_MSGRESULT, b->applyResult);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    // An edit marks its page as changed, which is what lights Apply Now and makes Esc ask. The
    // parent of a page is the sheet's frame.
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // A click on control 351 is recorded as "CMD 351 0", since BN_CLICKED is 0.
    b->recorder.add("CMD " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    return TRUE;
  }
  return FALSE;
}

// header.ppsp points into psp, and each lParam into pages, so a Sheet must stay where it was
// built: a copy would still point into the original.
struct Sheet {
  HMODULE module = winuitest::loadResources(kPages);
  PageBehaviour pages[3];
  PROPSHEETPAGEA psp[3]{};
  PROPSHEETHEADERA header{};
  Sheet() {
    const char* titles[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      psp[i].dwSize = sizeof(PROPSHEETPAGEA);
      // Without this flag pszTitle is ignored and the tab would show the template's caption, "One"
      // and not "First".
      psp[i].dwFlags = PSP_USETITLE;
      psp[i].hInstance = module;
      psp[i].pszTemplate = MAKEINTRESOURCEA(10 + i);
      psp[i].pszTitle = titles[i];
      psp[i].pfnDlgProc = pageProc;
      psp[i].lParam = reinterpret_cast<LPARAM>(&pages[i]);
    }
    header.dwSize = sizeof(header);
    header.pszCaption = "Caption";
    header.nPages = 3;
    header.ppsp = psp;
  }
  ~Sheet() {
    pageOf.clear();
    winuiFreeResourceFile(module);
  }
  // Runs modally, so the script must be queued beforehand and the recorders read afterwards. It
  // gives 1 after OK, 0 after a cancel and -1 when the sheet could not be shown.
  INT_PTR run() { return PropertySheetA(&header); }
};

TEST(PropertySheet, CreatesPagesWhenFirstShownAndTellsOkFromCancel) {
  struct Case {
    const char* name;
    std::function<void(winui::ScriptedDisplay&)> script;
    INT_PTR result;
    const char* page0;
    const char* page1;
    const char* page2;
  };
  // Page numbers in scripts count from 0. In "visit page 2, ok", page(1) sends KILLACTIVE to page
  // 0 and creates page 1; OK then sends KILLACTIVE to page 1 only, but APPLY to both. An empty
  // expectation means that the page was never created, and such a page gets neither APPLY nor
  // RESET.
  const Case cases[] = {
      {"cancel at once", [](auto& d) { d.cancel(); }, 0, "INIT, SETACTIVE, RESET", "", ""},
      {"ok at once", [](auto& d) { d.ok(); }, 1, "INIT, SETACTIVE, KILLACTIVE, APPLY", "", ""},
      {"visit page 2, ok", [](auto& d) { d.page(1).ok(); }, 1, "INIT, SETACTIVE, KILLACTIVE, APPLY",
       "INIT, SETACTIVE, KILLACTIVE, APPLY", ""},
      {"visit page 2, back, cancel", [](auto& d) { d.page(1).page(0).cancel(); }, 0,
       "INIT, SETACTIVE, KILLACTIVE, SETACTIVE, RESET", "INIT, SETACTIVE, KILLACTIVE, RESET", ""},
      {"keyboard page switch", [](auto& d) { d.key(winui::kKeyPageDown, winui::kModCtrl).key('3', winui::kModAlt).escape(); },
       0, "INIT, SETACTIVE, KILLACTIVE, RESET", "INIT, SETACTIVE, KILLACTIVE, RESET", "INIT, SETACTIVE, RESET"},
      {"script runs dry", [](auto&) {}, 0, "INIT, SETACTIVE, RESET", "", ""},
  };
  for (const auto& c : cases) {
    // A new scope and sheet for each case keep queued steps and recordings from leaking into the
    // next one.
    ScriptScope scope;
    Sheet sheet;
    c.script(scope.display);
    EXPECT_EQ(sheet.run(), c.result) << c.name;
    EXPECT_EQ(sheet.pages[0].recorder.joined(), c.page0) << c.name;
    EXPECT_EQ(sheet.pages[1].recorder.joined(), c.page1) << c.name;
    EXPECT_EQ(sheet.pages[2].recorder.joined(), c.page2) << c.name;
  }
}

// The refused switch happens before the second page is created, so that page records nothing, not
// even INIT.
TEST(PropertySheet, AKillActiveRefusalKeepsThePage) {
  ScriptScope scope;
  Sheet sheet;
  sheet.pages[0].killActiveResult = 1;
  // The step stores a fixed 0, so it shows only that the script went on after the refusal. That
  // the page stayed is shown by the empty record of page 1.
  int pageSeen = -1;
  scope.display.page(1).then([&] { pageSeen = 0; }).cancel();
  EXPECT_EQ(sheet.run(), 0);
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "INIT, SETACTIVE, KILLACTIVE, RESET");
  EXPECT_EQ(sheet.pages[1].recorder.joined(), "");
  EXPECT_EQ(pageSeen, 0);
}

// OK on page 1 sends it KILLACTIVE, then APPLY goes to page 0 first. The invalid answer stops the
// round there: page 1 gets no APPLY, and page 0 is shown again with a second SETACTIVE.
TEST(PropertySheet, AnInvalidApplyKeepsTheSheetOpenOnThatPage) {
  ScriptScope scope;
  Sheet sheet;
  sheet.pages[0].applyResult = PSNRET_INVALID;
  int activeTab = -1;
  // The tab is read from inside the script, between the refused OK and the cancel, while the sheet
  // is still open.
  scope.display.page(1).ok().then([&] { activeTab = winui::buildScene().windows.back().activeTab; }).cancel();
  EXPECT_EQ(sheet.run(), 0);
  EXPECT_EQ(activeTab, 0);
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "INIT, SETACTIVE, KILLACTIVE, APPLY, SETACTIVE, RESET");
  EXPECT_EQ(sheet.pages[1].recorder.joined(), "INIT, SETACTIVE, KILLACTIVE, RESET");
}

TEST(PropertySheet, ApplyNowIsEnabledByChangesAndAppliesWithoutClosing) {
  ScriptScope scope;
  Sheet sheet;
  std::vector<bool> enabled;
  // Presses nothing: it only notes whether Apply Now is enabled at that point of the script.
  auto apply = [&] {
    HWND frame = GetActiveWindow();
    enabled.push_back(IsWindowEnabled(GetDlgItem(frame, IDAPPLY_NOW)) != FALSE);
  };
  scope.display.then(apply)
      .then([&] {
        HWND frame = GetActiveWindow();
        // PSM_CHANGED names the changed page by its window, which the frame supplies through
        // PSM_GETCURRENTPAGEHWND.
        SendMessageA(frame, PSM_CHANGED, static_cast<WPARAM>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
      })
      .then(apply)
      .applyNow()
      .then(apply)
      .cancel();
  EXPECT_EQ(sheet.run(), 0);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  // Apply Now sends KILLACTIVE before APPLY although the page stays, and no new SETACTIVE follows.
  // The final cancel still gives RESET and a result of 0.
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "INIT, SETACTIVE, KILLACTIVE, APPLY, RESET");
}

// Typing into 101 reaches pageProc as EN_CHANGE, which reports the change to the frame. Only Esc
// with such a change pending asks; applying first clears it.
TEST(PropertySheet, EscAsksBeforeUnappliedEditsAreDiscarded) {
  struct Case {
    const char* name;
    std::function<void(winui::ScriptedDisplay&)> script;
    INT_PTR result;
    size_t questions;
    const char* page0;
  };
  const Case cases[] = {
      {"no edits: Esc cancels at once", [](auto& d) { d.escape(); }, 0, 0, "INIT, SETACTIVE, RESET"},
      {"edits, Yes", [](auto& d) { d.type(101, "x").escape().answer(IDYES); }, 0, 1, "INIT, SETACTIVE, RESET"},
      {"edits, No keeps the sheet", [](auto& d) { d.type(101, "x").escape().answer(IDNO).ok(); }, 1, 1,
       "INIT, SETACTIVE, KILLACTIVE, APPLY"},
      {"edits applied: Esc cancels at once", [](auto& d) { d.type(101, "x").applyNow().escape(); }, 0, 0,
       "INIT, SETACTIVE, KILLACTIVE, APPLY, RESET"},
      {"the Cancel button does not ask", [](auto& d) { d.type(101, "x").cancel(); }, 0, 0, "INIT, SETACTIVE, RESET"},
  };
  for (const auto& c : cases) {
    ScriptScope scope;
    Sheet sheet;
    c.script(scope.display);
    EXPECT_EQ(sheet.run(), c.result) << c.name;
    // Must stop the test on a mismatch, because messageBoxes[0] is read next.
    ASSERT_EQ(scope.display.messageBoxes.size(), c.questions) << c.name;
    if (c.questions) {
      EXPECT_EQ(scope.display.messageBoxes[0].text, "Discard the changes?");
      EXPECT_EQ(scope.display.messageBoxes[0].caption, "Caption");
      // MB_DEFBUTTON2 makes No the default, so a hasty Enter keeps the edits.
      EXPECT_EQ(scope.display.messageBoxes[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    }
    EXPECT_EQ(scope.display.unanswered, 0) << c.name;
    EXPECT_EQ(sheet.pages[0].recorder.joined(), c.page0) << c.name;
  }
}

TEST(PropertySheet, GreyingTheFocusedApplyNowGivesTheFocusToTheDefaultButton) {
  ScriptScope scope;
  Sheet sheet;
  std::vector<std::string> seen;
  auto look = [&] {
    HWND frame = GetActiveWindow();
    // Each sample pairs the state of Apply Now with the id of the focused control: 101 is the edit
    // and 1 is IDOK. "disabled 1" is thus the moment after Apply Now greyed itself out.
    seen.push_back(std::string(IsWindowEnabled(GetDlgItem(frame, IDAPPLY_NOW)) ? "enabled" : "disabled") + " " +
                   std::to_string(GetDlgCtrlID(GetFocus())));
  };
  scope.display.then(look)
      .type(101, "x")
      .then(look)
      .then([] { SetFocus(GetDlgItem(GetActiveWindow(), IDAPPLY_NOW)); })
      .key(' ')  // presses Apply Now: it applies and greys out; OK takes the focus
      .then(look)
      .type(101, "y")  // a later edit on the same page lights Apply Now again
      .then(look)
      .cancel();
  EXPECT_EQ(sheet.run(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"disabled 101", "enabled 101", "disabled 1", "enabled 101"}));
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "INIT, SETACTIVE, KILLACTIVE, APPLY, RESET");
}

// The button belongs to the frame and not to a page, yet its click is recorded by whichever page
// is active: page 0 first, then page 2 after the switch.
TEST(PropertySheet, FrameControlsReachTheActivePageAndHelpSendsPsnHelp) {
  ScriptScope scope;
  Sheet sheet;
  scope.display
      .then([&] {
        // The frame exists only while run() is in progress, so the button has to be made by a
        // script step.
        HWND frame = GetActiveWindow();
        HWND button = CreateWindowExA(0, "BUTTON", "&Test Connect", 0x40010C00, 7, 21, 12, 1, frame,
                                      reinterpret_cast<HMENU>(351), nullptr, nullptr);
        ShowWindow(button, SW_SHOWNORMAL);
      })
      .click(351)
      .page(2)
      .click(351)
      .key(winui::kKeyF1)
      .cancel();
  EXPECT_EQ(sheet.run(), 0);
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "INIT, SETACTIVE, CMD 351 0, KILLACTIVE, RESET");
  EXPECT_EQ(sheet.pages[2].recorder.joined(), "INIT, SETACTIVE, CMD 351 0, HELP, RESET");
}

TEST(PropertySheet, CannotBeShownWithoutADisplayOrTemplate) {
  winui::setDisplay(nullptr);
  Sheet sheet;
  // No template 99 exists in kPages. It belongs to the second page, yet the first page sees no
  // INIT: the missing template is found before a page is created.
  sheet.psp[1].pszTemplate = MAKEINTRESOURCEA(99);
  ScriptScope scope;
  EXPECT_EQ(sheet.run(), -1);
  EXPECT_EQ(sheet.pages[0].recorder.joined(), "");
}

}  // namespace
