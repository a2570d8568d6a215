// Filling a page from the record and reading it back, over the real General page and
// over a small page of the test's own with one control of every kind.
#include "hyvsetup/control_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kqutl16/ram.h"
#include "winui/resource.h"
#include "winui/scripted_display.h"

namespace {

const char kPage[] =
    "DIALOG 30 0 0 76 18 \"Kinds\" CHILD\n"
    "CONTROL 401 EDIT 1 1 30 1 \"\" TABSTOP\n"
    "CONTROL 403 STATIC 40 1 10 1 \"&Name\"\n"
    "CONTROL 402 EDIT 1 2 30 1 \"\" TABSTOP\n"
    "CONTROL 501 EDIT 1 3 30 1 \"\" TABSTOP\n"
    "CONTROL 502 RADIOBUTTON 1 4 10 1 \"&Yes\" TABSTOP GROUP\n"
    "CONTROL 503 CHECKBOX 1 5 10 1 \"&Check\" TABSTOP\n"
    "CONTROL 504 COMBOBOX 1 6 20 1 \"\" TABSTOP\n"
    "CONTROL 505 COMBOBOX 1 7 20 1 \"\" TABSTOP\n"
    "END\n";

// Rows of the test: one per kind, and rows whose controls the page lacks.
const SetupInfo kRows[] = {
    {"Description", 402, ctlEdit, "", "", 80, "DESC", 0, 0},
    {"Text", 501, ctlEdit, "", "", 5, "T", 0, 0},
    {"Radio", 502, ctlRadio, "YES", "", 0, "R", 0, 0},
    {"Check", 503, ctlCheck, "0", "0", 0, "C", 0, 0},
    {"Combo", 504, ctlCombo, "", "", 0, "CO", 0, 0},
    {"List", 505, ctlComboList, "TCP/IP, APPC two,  ,ignored", "", 0, "L", 0, 0},
    {"Hidden", 0, ctlHidden, nullptr, nullptr, 0, "H", 0, 0},
    {"AbsentList", 901, ctlComboList, "A,B", "", 0, "AL", 0, 0},
    {"AbsentEdit", 902, ctlEdit, "", "", 10, "AE", 0, 0},
};
constexpr uint16_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

struct Page {
  winui::ScriptedDisplay display;
  HMODULE module = winuiLoadResourceText("page.rsc", kPage, sizeof(kPage) - 1, nullptr, 0);
  DSNInfoStruct record{nullptr, 2, "HYV ODBC Driver", nullptr, kRows, kRowCount};
  Page() {
    winui::setDisplay(&display);
    record.values = static_cast<char**>(ramAllocZ(sizeof(char*) * kRowCount));
    record.dsnName = copy("page");
  }
  ~Page() {
    winui::setDisplay(nullptr);
    winuiFreeResourceFile(module);
  }
  static char* copy(const char* text) {
    char* c = static_cast<char*>(ramAlloc(std::strlen(text) + 1));
    std::strcpy(c, text);
    return c;
  }
  void set(int row, const char* value) {
    ramFree(record.values[row]);
    record.values[row] = value ? copy(value) : nullptr;
  }
  // Runs the page as a dialog: fills it, runs the script, reads it back.
  void run(std::function<void(HWND)> afterFill, std::function<void(HWND)> afterSave = nullptr) {
    static Page* self;
    static std::function<void(HWND)> fill, save;
    self = this;
    fill = std::move(afterFill);
    save = std::move(afterSave);
    display.then([] {}).cancel();
    DialogBoxParamA(module, MAKEINTRESOURCEA(30), nullptr,
                    [](HWND page, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                      if (message == WM_INITDIALOG) {
                        EXPECT_EQ(BaseInitSetupDialog(page, &self->record), 0u);
                        if (fill) fill(page);
                        return TRUE;
                      }
                      if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
                        EXPECT_EQ(BaseSaveToInfoArray(page, &self->record), 0u);
                        if (save) save(page);
                        EndDialog(page, IDCANCEL);
                        return TRUE;
                      }
                      return FALSE;
                    },
                    0);
  }
  std::string value(int row) const { return record.values[row] ? record.values[row] : "<none>"; }
};

std::vector<std::string> entries(HWND page, int id) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64];
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

TEST(ControlBinding, FillsEveryKindAndReadsItBack) {
  Page p;
  p.set(0, "a description");
  p.set(1, "abc");
  p.set(2, "yes");  // compared without regard to case
  p.set(3, "1");
  p.set(5, "APPC two");
  p.set(6, "kept");
  std::vector<std::string> listEntries;
  int listSelection = -2;
  LRESULT nameLimit = 0, descriptionLimit = 0, textLimit = 0;
  p.run([&](HWND page) {
    char name[64];
    GetDlgItemTextA(page, 401, name, sizeof(name));
    EXPECT_STREQ(name, "page");
    EXPECT_EQ(IsDlgButtonChecked(page, 502), 1u);
    EXPECT_EQ(IsDlgButtonChecked(page, 503), 1u);
    listEntries = entries(page, 505);
    listSelection = static_cast<int>(SendDlgItemMessageA(page, 505, CB_GETCURSEL, 0, 0));
    nameLimit = SendDlgItemMessageA(page, 401, EM_GETLIMITTEXT, 0, 0);
    descriptionLimit = SendDlgItemMessageA(page, 402, EM_GETLIMITTEXT, 0, 0);
    textLimit = SendDlgItemMessageA(page, 501, EM_GETLIMITTEXT, 0, 0);
  });
  // "TCP/IP, APPC two,  ,ignored": the space after a comma is skipped, the element of
  // blanks ends the list.
  EXPECT_EQ(listEntries, (std::vector<std::string>{"TCP/IP", "APPC two"}));
  EXPECT_EQ(listSelection, 1);
  EXPECT_EQ(nameLimit, 32);
  EXPECT_EQ(descriptionLimit, 255);  // replaces the row's 80
  EXPECT_EQ(textLimit, 5);
  EXPECT_EQ(p.value(0), "a description");
  EXPECT_EQ(p.value(1), "abc");
  EXPECT_EQ(p.value(2), "YES");   // a checked radio button saves the value it stands for
  EXPECT_EQ(p.value(3), "1");
  EXPECT_EQ(p.value(4), "");      // a combo box without entries reads as empty
  EXPECT_EQ(p.value(5), "APPC");  // a list text is cut at its first space
  EXPECT_EQ(p.value(6), "kept");  // hidden rows are neither filled nor read
}

TEST(ControlBinding, RowsWithoutAControlKeepTheirValueAndListsAreCut) {
  struct Case {
    int row;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {7, "A B", "A"},    // a list value is cut at its first space
      {7, " A", ""},      // a value that begins with a space becomes empty
      {8, "x y", "x y"},  // other kinds keep their value
      {8, nullptr, ""},   // a row without a value reads the missing control as empty
  };
  for (const auto& c : cases) {
    Page p;
    p.set(c.row, c.before);
    p.run([](HWND) {});
    EXPECT_EQ(p.value(c.row), c.after) << (c.before ? c.before : "<none>");
  }
}

TEST(ControlBinding, ChecksAndRadiosSaveWhatTheyShow) {
  struct Case {
    const char* check;
    const char* radio;
    std::string checkSaved, radioSaved;
  };
  const Case cases[] = {{"1", "YES", "1", "YES"}, {"0", "NO", "0", "<none>"}, {"", "", "0", "<none>"}, {"x", nullptr, "0", "<none>"}};
  for (const auto& c : cases) {
    Page p;
    p.set(3, c.check);
    p.set(2, c.radio);
    p.run([](HWND) {});
    EXPECT_EQ(p.value(3), c.checkSaved) << c.check;
    EXPECT_EQ(p.value(2), c.radioSaved) << (c.radio ? c.radio : "<none>");
  }
}

TEST(ControlBinding, TextsReachTheRecordCutTo255Bytes) {
  Page p;
  p.run([](HWND page) {
    SendDlgItemMessageA(page, 501, EM_LIMITTEXT, 1000, 0);
    SetDlgItemTextA(page, 501, std::string(400, 'z').c_str());
    SetDlgItemTextA(page, 401, std::string(300, 'n').c_str());
  });
  EXPECT_EQ(p.value(1), std::string(255, 'z'));
  EXPECT_EQ(std::string(p.record.dsnName), std::string(255, 'n'));
}

TEST(ControlBinding, AnAddWithANameDisablesTheNameControls) {
  struct Case {
    uint16_t request;
    const char* name;
    bool disabled;
  };
  const Case cases[] = {{1, "given", true}, {1, "", false}, {2, "given", false}};
  for (const auto& c : cases) {
    Page p;
    p.record.request = c.request;
    ramFree(p.record.dsnName);
    p.record.dsnName = Page::copy(c.name);
    bool nameEnabled = true, labelEnabled = true;
    p.run([&](HWND page) {
      nameEnabled = IsWindowEnabled(GetDlgItem(page, 401));
      labelEnabled = IsWindowEnabled(GetDlgItem(page, 403));
    });
    EXPECT_EQ(!nameEnabled, c.disabled) << c.request << " " << c.name;
    EXPECT_EQ(!labelEnabled, c.disabled) << c.request << " " << c.name;
  }
}

TEST(ControlBinding, AllocationFailuresAreReported) {
  Page p;
  p.set(5, "APPC");
  p.display.then([] {}).cancel();
  static DSNInfoStruct* record;
  record = &p.record;
  static std::vector<WvStatus> results;
  results.clear();
  DialogBoxParamA(p.module, MAKEINTRESOURCEA(30), nullptr,
                  [](HWND page, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                    if (message == WM_INITDIALOG) {
                      ramFailNth(1);  // the copy of the first choices list
                      results.push_back(BaseInitSetupDialog(page, record));
                      ramFailNth(0);
                      return TRUE;
                    }
                    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
                      ramFailNth(1);  // the copy of the name
                      results.push_back(BaseSaveToInfoArray(page, record));
                      ramFailNth(0);
                      EndDialog(page, IDCANCEL);
                      return TRUE;
                    }
                    return FALSE;
                  },
                  0);
  EXPECT_EQ(results, (std::vector<WvStatus>{1, 1}));
  EXPECT_EQ(p.record.dsnName, nullptr);
}

}  // namespace
