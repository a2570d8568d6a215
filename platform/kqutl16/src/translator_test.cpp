// wvGetTranslator over a private odbcinst.ini, the dialog answered by the scripted
// display: which registrations are offered, and the results of each way out.
#include "kqutl16/translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "private_odbc_ini_test_support.h"
#include "winui/scripted_display.h"
#include "winui/translator_dialog.h"

namespace {

void registerTranslator(const std::string& name, const char* path) {
  ASSERT_TRUE(SQLWritePrivateProfileString("ODBC Translators", name.c_str(), "Installed", "ODBCINST.INI"));
  if (path) {
    ASSERT_TRUE(SQLWritePrivateProfileString(name.c_str(), "Translator", path, "ODBCINST.INI"));
  }
}

// Records the entries the dialog offers, then plays the rest of the script.
std::vector<std::string>* recordOffered(winui::ScriptedDisplay& display) {
  static std::vector<std::string> offered;
  offered.clear();
  display.then([] {
    HWND d = GetActiveWindow();
    int n = static_cast<int>(SendDlgItemMessageA(d, winuiTranslatorListId, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char entry[128];
      SendDlgItemMessageA(d, winuiTranslatorListId, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      offered.push_back(entry);
    }
  });
  return &offered;
}

// One private odbcinst.ini for all cases: unixODBC cannot write a second one in the same
// process once the first was removed.
TEST(WvGetTranslator, OffersWhatFitsWholeAndReturnsEachWayOut) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  registerTranslator("Latin", "/opt/tr/liblatin.so");
  registerTranslator("No Path", nullptr);
  registerTranslator(std::string(64, 'n'), "/opt/tr/libname.so");           // name does not fit 64
  registerTranslator("Long Path", ("/opt/" + std::string(260, 'p')).c_str());  // path does not fit 256

  {
    winui::ScriptedDisplay display;
    winui::setDisplay(&display);
    auto* offered = recordOffered(display);
    display.pick(winuiTranslatorListId, "Latin").replace(winuiTranslatorOptionId, "9").ok();
    char name[64] = "latin";  // preselected without regard to case
    char path[256] = "";
    WORD nameLength = 5, pathLength = 0;
    DWORD option = 0;
    ASSERT_TRUE(wvGetTranslator(nullptr, name, 64, &nameLength, path, 256, &pathLength, &option));
    EXPECT_EQ(*offered, (std::vector<std::string>{"No translator", "Latin"}));
    EXPECT_STREQ(name, "Latin");
    EXPECT_EQ(nameLength, 5);
    EXPECT_STREQ(path, "/opt/tr/liblatin.so");
    EXPECT_EQ(pathLength, std::strlen("/opt/tr/liblatin.so"));
    EXPECT_EQ(option, 9u);
    winui::setDisplay(nullptr);
  }

  struct Case {
    const char* entry;  // null: cancel
    BOOL result;
    std::string name, path;
    WORD nameLength, pathLength;
    DWORD option;
  };
  const Case cases[] = {
      {WINUI_NO_TRANSLATOR_TEXT, TRUE, "", "", 0, 0, 0},
      {nullptr, FALSE, "Latin", "/old/path.so", 5, 12, 4},
  };
  for (const auto& c : cases) {
    winui::ScriptedDisplay display;
    winui::setDisplay(&display);
    if (c.entry) {
      display.pick(winuiTranslatorListId, c.entry).ok();
    } else {
      display.cancel();
    }
    char name[64] = "Latin";
    char path[256] = "/old/path.so";
    WORD nameLength = 5, pathLength = 12;
    DWORD option = 4;
    EXPECT_EQ(wvGetTranslator(nullptr, name, 64, &nameLength, path, 256, &pathLength, &option), c.result);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(nameLength, c.nameLength);
    EXPECT_EQ(pathLength, c.pathLength);
    EXPECT_EQ(option, c.option);
    winui::setDisplay(nullptr);
  }
}

TEST(WvGetTranslator, RefusesMissingBuffersWithoutShowingAnything) {
  winui::ScriptedDisplay display;
  winui::setDisplay(&display);
  char name[8] = "", path[8] = "";
  WORD n = 0, p = 0;
  DWORD option = 0;
  EXPECT_FALSE(wvGetTranslator(nullptr, nullptr, 8, &n, path, 8, &p, &option));
  EXPECT_FALSE(wvGetTranslator(nullptr, name, 0, &n, path, 8, &p, &option));
  EXPECT_FALSE(wvGetTranslator(nullptr, name, 8, &n, path, 8, &p, nullptr));
  EXPECT_TRUE(display.modalsStarted.empty());
  winui::setDisplay(nullptr);
}

}  // namespace
