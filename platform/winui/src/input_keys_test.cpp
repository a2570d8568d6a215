// The keys of the input path: the terminal world's editing keys, pastes, clicks into an
// edit box, open lists, type-ahead, and Esc in a dialog whose Cancel button has an id
// of its own. Driven through a modal dialog and the scripted display.
#include "window_test_support.h"

namespace {

using winuitest::ScriptScope;

// Runs a modal dialog, built from the text resource below, while a scripted display plays keys,
// pastes and clicks into it. A test queues its actions first and then calls run(), which blocks
// until button 344 or 346 ends the dialog and returns that button's id. Callbacks queued with
// then() run between the actions while the controls still exist, and copy text, caret or focus
// into locals that the expectations read after run(). Table-driven tests build a new KeysRun for
// each case, so no text, focus or selection carries over.
const char kDialog[] =
    "DIALOG 40 0 0 60 12 \"Keys\" CENTER\n"
    "CONTROL 0 STATIC 1 1 10 1 \"&Name:\"\n"
    "CONTROL 101 EDIT 12 1 30 1 \"\" TABSTOP\n"
    "CONTROL 102 EDIT 12 2 8 1 \"\" NUMBER TABSTOP\n"
    "CONTROL 103 COMBOBOX 12 3 20 1 \"\" TABSTOP\n"
    "CONTROL 104 CHECKBOX 12 5 20 1 \"&Trace\" TABSTOP\n"
    "CONTROL 344 DEFBUTTON 12 10 10 1 \"&Logon\" TABSTOP GROUP\n"
    "CONTROL 346 BUTTON 24 10 10 1 \"&Cancel\" TABSTOP\n"
    "END\n";

// Ends the dialog only on its own buttons: IDCANCEL itself does nothing.
INT_PTR keysProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The order matters to the tests: Commit at index 0 is the starting selection, one Down from
    // it reaches Always, and Never stands before None for the first-letter cases.
    for (const char* item : {"Commit", "Always", "Never", "None"})
      SendDlgItemMessageA(dialog, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(dialog, 103, CB_SETCURSEL, 0, 0);
    // TRUE leaves the first focus to the dialog manager, which gives it to edit box 101; two Tabs
    // from there reach the combo box 103.
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == 344 || LOWORD(wParam) == 346) && HIWORD(wParam) == BN_CLICKED)
    EndDialog(dialog, LOWORD(wParam));
  // Commands that end nothing are reported as handled too, so a WM_COMMAND with IDCANCEL leaves
  // the dialog open.
  return message == WM_COMMAND;
}

// Member order counts: scope is built before the resources are loaded, and the destructor body
// frees the module before scope goes.
struct KeysRun {
  ScriptScope scope;
  HMODULE module = winuitest::loadResources(kDialog);
  ~KeysRun() { winuiFreeResourceFile(module); }
  INT_PTR run() { return DialogBoxParamA(module, MAKEINTRESOURCEA(40), nullptr, keysProc, 0); }
  winui::ScriptedDisplay& d() { return scope.display; }
};

// Reads from the active window, so it has to be called from a callback while the dialog is up.
// Text beyond 255 bytes would be cut.
std::string textOf(int id) {
  char buffer[256] = "";
  GetDlgItemTextA(GetActiveWindow(), id, buffer, sizeof buffer);
  return buffer;
}

// Searches the last window of the scene, which must have at least one. The result points into the
// scene, so the scene has to outlive it.
const winui::SceneControl* sceneControl(const winui::Scene& scene, int id) {
  for (const auto& c : scene.windows.back().controls)
    if (c.id == id) return &c;
  return nullptr;
}

size_t caretOf(int id) {
  winui::Scene scene = winui::buildScene();
  const winui::SceneControl* c = sceneControl(scene, id);
  // 999 lies beyond any text used here, so a missing control fails the comparison instead of
  // passing for a caret at 0.
  return c ? c->caret : 999;
}

TEST(InputKeys, EditBoxesTakeTheEditingKeysOfTheTerminalWorld) {
  using winui::kModAlt;
  using winui::kModCtrl;
  struct Key {
    int key;
    unsigned modifiers;
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* text;
    size_t caret;
  };
  const std::string start = "alpha beta gamma";  // the caret stands at its end
  // Carets are byte offsets. The words start at 0, 6 and 11 and end at 5, 10 and 16: backward
  // moves land on starts (Alt-B twice gives 6), forward moves on ends (Ctrl-Right twice from Home
  // gives 10). Ctrl-W keeps the blank before the word it removes, which leaves 11 bytes. Ctrl-U
  // deletes before the caret, so after Home it changes nothing.
  const Case cases[] = {
      {"Ctrl-A", {{'a', kModCtrl}}, "alpha beta gamma", 0},
      {"Ctrl-A Ctrl-E", {{'a', kModCtrl}, {'e', kModCtrl}}, "alpha beta gamma", 16},
      {"Ctrl-U", {{'u', kModCtrl}}, "", 0},
      {"Ctrl-A Ctrl-K", {{'a', kModCtrl}, {'k', kModCtrl}}, "", 0},
      {"Alt-B Ctrl-K", {{'b', kModAlt}, {'k', kModCtrl}}, "alpha beta ", 11},
      {"Ctrl-W", {{'w', kModCtrl}}, "alpha beta ", 11},
      {"Ctrl-W twice", {{'w', kModCtrl}, {'w', kModCtrl}}, "alpha ", 6},
      {"Alt-B twice", {{'b', kModAlt}, {'b', kModAlt}}, "alpha beta gamma", 6},
      {"Ctrl-Left", {{winui::kKeyLeft, kModCtrl}}, "alpha beta gamma", 11},
      {"Home Alt-F", {{winui::kKeyHome, 0}, {'f', kModAlt}}, "alpha beta gamma", 5},
      {"Home Ctrl-Right twice", {{winui::kKeyHome, 0}, {winui::kKeyRight, kModCtrl}, {winui::kKeyRight, kModCtrl}},
       "alpha beta gamma", 10},
      {"Home Ctrl-U", {{winui::kKeyHome, 0}, {'u', kModCtrl}}, "alpha beta gamma", 0},
  };
  for (const Case& c : cases) {
    KeysRun r;
    std::string text;
    size_t caret = 999;
    r.d().type(101, start);
    for (const Key& k : c.keys) r.d().key(k.key, k.modifiers);
    // Queued after the last key and before the click, so it sees the finished edit while the box
    // still exists.
    r.d().then([&] {
      text = textOf(101);
      caret = caretOf(101);
    }).click(346);
    EXPECT_EQ(r.run(), 346) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(caret, c.caret) << c.name;
  }
}

// A letter and its combining marks are one character for the cursor and the delete keys:
// nothing ever strands an accent.
TEST(InputKeys, TheCursorMovesAndDeletesWholeCharactersWithTheirMarks) {
  const std::string e = "e\xCC\x81";  // e + U+0301
  // Seven bytes but five characters: the accented letter fills bytes 3 to 5 and "!" is byte 6.
  const std::string cafe = "caf" + e + "!";
  struct Case {
    const char* name;
    std::vector<int> keys;  // after End
    std::string text;
    size_t caret;
  };
  // From the end at 7, Left goes to 6 and then to 3, skipping the mark's boundary at 4. Four
  // Rights from Home pass 1, 2 and 3 and stop at 6. Backspace at 6 and Delete at 3 both remove
  // three bytes.
  const Case cases[] = {
      {"Left over the mark and its letter", {winui::kKeyLeft, winui::kKeyLeft}, cafe, 3},
      {"Backspace after the mark", {winui::kKeyLeft, winui::kKeyBackspace}, "caf!", 3},
      {"Delete before the letter", {winui::kKeyLeft, winui::kKeyLeft, winui::kKeyDelete}, "caf!", 3},
      {"Right over the letter and its mark", {winui::kKeyHome, winui::kKeyRight, winui::kKeyRight,
                                              winui::kKeyRight, winui::kKeyRight}, cafe, 6},
      {"Left twelve times stops at the start", std::vector<int>(12, winui::kKeyLeft), cafe, 0},
  };
  for (const Case& c : cases) {
    KeysRun r;
    std::string text;
    size_t caret = 999;
    r.d().type(101, cafe).key(winui::kKeyEnd);
    for (int k : c.keys) r.d().key(k);
    r.d().then([&] {
      text = textOf(101);
      caret = caretOf(101);
    }).click(346);
    EXPECT_EQ(r.run(), 346) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(caret, c.caret) << c.name;
  }
}

TEST(InputKeys, APasteLongerThanTheLimitIsRefusedAloud) {
  KeysRun r;
  std::vector<std::string> texts;
  auto look = [&] { texts.push_back(textOf(101) + "|" + textOf(102)); };
  // The limit is set from inside the script because the edit box does not exist until run() has
  // created the dialog.
  r.d().then([] { SendDlgItemMessageA(GetActiveWindow(), 101, EM_LIMITTEXT, 8, 0); })
      .type(101, "ab")
      .paste("123456789")  // 2 + 9 bytes > 8
      .then(look)
      .paste("c\nd")  // a line break in a paste becomes a blank
      .then(look)
      .paste("\x1b\x01")  // as does any control character, which typing never enters
      .then(look)
      .type(102, "1")
      .paste("2x")  // a number box takes digits only
      .then(look)
      .paste("23")
      .then(look)
      .click(346);
  EXPECT_EQ(r.run(), 346);
  // A refused paste leaves the box as it was, with no part of it kept: 11 bytes do not fit in 8,
  // and "2x" does not even leave its 2. The two control characters become two blanks, making 7
  // bytes, still within the limit.
  EXPECT_EQ(texts, (std::vector<std::string>{"ab|", "abc d|", "abc d  |", "abc d  |1", "abc d  |123"}));
  // One beep and one status text for each of the two refused pastes; replacing control characters
  // with blanks is silent.
  EXPECT_EQ(r.d().beeps, 2);
  EXPECT_EQ(r.d().statusTexts, (std::vector<std::string>{"Not pasted: the text is longer than this field takes (8 bytes).",
                                                          "Not pasted: this field takes digits only."}));
}

TEST(InputKeys, AClickPutsTheCaretWhereItWasClicked) {
  // The display names the byte under the cell; the box keeps the caret on a character
  // boundary of "héllo" ("é" is bytes 1 and 2) and within the text.
  const struct {
    long clicked;
    size_t caret;
  } cases[] = {{3, 3}, {2, 1}, {99, 6}};
  // The text is six bytes long. Byte 3 already starts a character and stays, byte 2 is inside "é"
  // and falls back to 1, and 99 is held to the end at 6.
  for (const auto& c : cases) {
    KeysRun r;
    size_t caret = 999;
    int focus = 0;
    // The Tab takes the focus off box 101 first, so finding it there afterwards shows that the
    // click brought it back.
    r.d().type(101, "héllo").key(winui::kKeyTab).then([&] {
      RECT box;
      GetWindowRect(GetDlgItem(GetActiveWindow(), 101), &box);
      // The click is queued from within the running script, since the box's screen position can
      // only be asked for once the dialog exists.
      r.d().mouse(box.left + 2, box.top, c.clicked).then([&] {
        caret = caretOf(101);
        focus = GetDlgCtrlID(GetFocus());
      }).click(346);
    });
    EXPECT_EQ(r.run(), 346);
    EXPECT_EQ(focus, 101) << c.clicked;
    EXPECT_EQ(caret, c.caret) << c.clicked;
  }
}

TEST(InputKeys, AnOpenListClosesOnTabEscOrAClickElsewhere) {
  struct Case {
    const char* name;
    // Queues the closing key on the display; the key itself is played later, during run().
    std::function<void(winui::ScriptedDisplay&)> close;
    int focusAfter;
    const char* selected;
  };
  // Down has already moved the selection from Commit to Always, and each way of closing keeps it,
  // Esc included. Focus leaves the combo box only for Tab and for Alt+T, the mnemonic of "&Trace";
  // both lead to 104.
  const Case cases[] = {
      {"Tab closes it and goes on", [](auto& d) { d.key(winui::kKeyTab); }, 104, "Always"},
      {"Esc closes only the list", [](auto& d) { d.escape(); }, 103, "Always"},
      {"Enter takes the entry", [](auto& d) { d.key(winui::kKeyEnter); }, 103, "Always"},
      {"Space takes the entry", [](auto& d) { d.key(' '); }, 103, "Always"},
      {"F4 closes it", [](auto& d) { d.key(winui::kKeyF4); }, 103, "Always"},
      {"Alt+letter moves on", [](auto& d) { d.key('t', winui::kModAlt); }, 104, "Always"},
  };
  for (const Case& c : cases) {
    KeysRun r;
    // Both start at the value the expectations reject, so a callback that never ran cannot pass.
    bool openBefore = false, openAfter = true;
    int focus = 0;
    std::string selected;
    r.d().key(winui::kKeyTab).key(winui::kKeyTab)  // to the list box
        .key(winui::kKeyDown, winui::kModAlt)        // Alt+Down opens it
        .then([&] { openBefore = sceneControl(winui::buildScene(), 103)->dropped; })
        .key(winui::kKeyDown);
    c.close(r.d());
    r.d().then([&] {
      winui::Scene scene = winui::buildScene();
      openAfter = sceneControl(scene, 103)->dropped;
      focus = GetDlgCtrlID(GetFocus());
      selected = textOf(103);
    }).click(346);
    EXPECT_EQ(r.run(), 346) << c.name;  // the dialog stayed open for the Cancel button
    EXPECT_TRUE(openBefore) << c.name;
    EXPECT_FALSE(openAfter) << c.name;
    EXPECT_EQ(focus, c.focusAfter) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
  }
}

TEST(InputKeys, AClickOutsideAnOpenListOnlyClosesIt) {
  KeysRun r;
  bool open = true;
  // 9 is no button state, so the check fails if the callback never sets it.
  UINT checked = 9;
  r.d().key(winui::kKeyTab).key(winui::kKeyTab).key(winui::kKeyF4).then([&] {
    RECT check;
    GetWindowRect(GetDlgItem(GetActiveWindow(), 104), &check);
    // The click lands on the check box, which would toggle if the click went through; staying
    // unchecked shows that closing the list used it up.
    r.d().mouse(check.left + 1, check.top).then([&] {
      // The temporary scene lives to the end of this statement, just long enough for the pointer
      // into it.
      open = sceneControl(winui::buildScene(), 103)->dropped;
      checked = IsDlgButtonChecked(GetActiveWindow(), 104);
    }).click(346);
  });
  EXPECT_EQ(r.run(), 346);
  EXPECT_FALSE(open);
  EXPECT_EQ(checked, static_cast<UINT>(BST_UNCHECKED));
}

TEST(InputKeys, ListsChooseByTheirFirstLetters) {
  struct Case {
    const char* typed;
    const char* selected;
  };
  // Starting from Commit, a repeated letter steps through the entries that begin with it and
  // wraps: n gives Never, nn None, nnn Never again. Different letters build a prefix, so "no"
  // finds None. Case is ignored, and a letter without a match leaves Commit selected.
  const Case cases[] = {{"n", "Never"}, {"nn", "None"}, {"nnn", "Never"}, {"no", "None"},
                        {"a", "Always"}, {"x", "Commit"}, {"N", "Never"}};
  for (const Case& c : cases) {
    KeysRun r;
    std::string selected;
    r.d().key(winui::kKeyTab).key(winui::kKeyTab);
    for (const char* p = c.typed; *p; ++p) r.d().key(*p);
    r.d().then([&] { selected = textOf(103); }).click(346);
    r.run();
    EXPECT_EQ(selected, c.selected) << c.typed;
  }
}

TEST(InputKeys, EscPressesACancelButtonThatHasAnIdOfItsOwn) {
  KeysRun r;
  // No click is queued here, so the 346 can come only from Esc finding the button by its "&Cancel"
  // label.
  r.d().type(101, "x").escape();
  EXPECT_EQ(r.run(), 346);
  EXPECT_EQ(r.d().pendingActions(), 0u);
}

}  // namespace
