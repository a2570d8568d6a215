// BaseInitAboutDialog on a page of the test's own with the About page's controls: where
// the driver file comes from, its date and size, and the vendor's lines by file name.
#include "hyvsetup/about_info.h"

#include <gtest/gtest.h>

#include <odbcinst.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/setup_globals.h"
#include "kqutl16/files.h"
#include "kqutl16/ram.h"
#include "odbc_sandbox.h"
#include "winui/resource.h"
#include "winui/scripted_display.h"

namespace {

using hyvtest::OdbcSandbox;

// Test page whose control ids are the ones show() reads back. "(unknown)" and "tmpl" mark what the
// page code left alone: it writes a text only when it has a value, so a template still in place
// means no write happened. The three strings stand in for the vendor's lines.
const char kResources[] =
    "STRING 20170 \"Notice line\"\n"
    "STRING 20171 \"Street line\"\n"
    "STRING 20172 \"City line\"\n"
    "DIALOG 5 0 0 76 18 \"About\" CENTER\n"
    "CONTROL 605 STATIC 15 6 60 2 \"(unknown)\" MULTILINE\n"
    "CONTROL 607 STATIC 15 8 30 1 \"(unknown)\"\n"
    "CONTROL 608 STATIC 15 9 30 1 \"(unknown)\"\n"
    "CONTROL 612 STATIC 1 13 74 1 \"Supplier\"\n"
    "CONTROL 613 STATIC 1 14 13 1 \"Notice:\"\n"
    "CONTROL 609 STATIC 15 14 60 1 \"tmpl\"\n"
    "CONTROL 614 STATIC 1 15 13 1 \"Street:\"\n"
    "CONTROL 610 STATIC 15 15 60 1 \"tmpl\"\n"
    "CONTROL 615 STATIC 1 16 13 1 \"City:\"\n"
    "CONTROL 611 STATIC 15 16 60 1 \"tmpl\"\n"
    "CONTROL 1 BUTTON 30 17 10 1 \"OK\" TABSTOP\n"
    "END\n";

// What the page showed right after initialisation. Both flags false means that some of the
// controls 612 to 615 were visible and others not, which satisfies neither the vendor case nor the
// other one.
struct Shown {
  std::string path, date, size, notice, street, city;
  bool vendorControlsVisible = false, vendorControlsHidden = false;
};

std::string text(HWND page, int id) {
  char buffer[512] = "";
  GetDlgItemTextA(page, id, buffer, sizeof(buffer));
  return buffer;
}

// Runs the page with BaseInitAboutDialog at its initialisation and reads what it shows.
Shown show(const char* givenDsn, const char* driverName) {
  // The dialog procedure is a lambda without captures, as it must convert to a plain function
  // pointer, so it reaches the record and the result through these statics. They are set again on
  // each call and point to locals, so they mean nothing once show() has returned.
  static DSNInfoStruct* record;
  static Shown* shown;
  winui::ScriptedDisplay display;
  winui::setDisplay(&display);
  HMODULE module = winuiLoadResourceText("about.rsc", kResources, sizeof(kResources) - 1, nullptr, 0);
  EXPECT_NE(module, nullptr);
  resourceModule = module;
  DSNInfoStruct r(nullptr, 2, driverName, nullptr, setupInfoTable, setupInfoCount);
  // An empty givenDsn still gets a block holding just its NUL; driverFilePath then skips the data
  // source and goes on to driverName.
  r.givenDsn = static_cast<char*>(ramAlloc(std::strlen(givenDsn) + 1));
  std::strcpy(r.givenDsn, givenDsn);
  Shown s;
  record = &r;
  shown = &s;
  // Queued before the dialog starts, because DialogBoxParamA returns only after EndDialog; without
  // a waiting cancel the test would have nothing to close the page.
  display.cancel();
  DialogBoxParamA(module, MAKEINTRESOURCEA(5), nullptr,
                  [](HWND page, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                    if (message == WM_INITDIALOG) {
                      // Filling and reading back happen within the same message, while the
                      // controls exist; after EndDialog there would be no page left to read.
                      EXPECT_EQ(BaseInitAboutDialog(page, record), 0u);
                      shown->path = text(page, 605);
                      shown->date = text(page, 607);
                      shown->size = text(page, 608);
                      shown->notice = text(page, 609);
                      shown->street = text(page, 610);
                      shown->city = text(page, 611);
                      // Both start true and each control can only clear them: with one of four
                      // hidden, all and none both end up false.
                      bool all = true, none = true;
                      for (int id = 612; id <= 615; ++id) {
                        bool v = IsWindowVisible(GetDlgItem(page, id));
                        all = all && v;
                        none = none && !v;
                      }
                      shown->vendorControlsVisible = all;
                      shown->vendorControlsHidden = none;
                      return TRUE;
                    }
                    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(page, IDCANCEL);
                    return FALSE;
                  },
                  0);
  // The display and the module are about to go away, so the globals that point to them are cleared
  // first.
  winui::setDisplay(nullptr);
  resourceModule = nullptr;
  winuiFreeResourceFile(module);
  return s;
}

// Asks the same function as the page does, so a match shows that the date reached the control, not
// that its format is right.
std::string dateOf(const std::string& path) {
  char date[64] = "";
  long size = 0;
  bosFileDateSize(path.c_str(), date, &size);
  return date;
}

// Takes the size from stat, independently of bosFileDateSize; -1 stands for a file that cannot be
// read.
long sizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(BaseInitAboutDialog, FindsTheDriverFileInTheDataSourceOrThroughTheInstaller) {
  OdbcSandbox sandbox;
  std::string own = sandbox.dir() + "/ownDriver.so";
  hyvtest::writeFile(own, std::string(1024, 'x'));
  const std::string sqlite = HYV_SQLITE_ODBC_DRIVER;
  std::string sqliteSize = std::to_string(sizeOf(sqlite)) + " bytes";
  // The last three members are the expected texts, where "(unknown)" means the control kept its
  // template. The cases share one sandbox and their entries stay in ODBC.INI, so each named
  // section is used by one case only.
  struct Case {
    const char* name;
    const char* dsn;            // the data source's section, "" for a new one
    const char* driverEntry;    // its "Driver" entry; null: none
    const char* driverName;     // the driver description ConfigDSN was given
    std::string path, date, size;
  };
  // A value with a '/' is taken as a path and never looked up again, which is why "gone" keeps its
  // path although the file is missing. "described" has no '/' and names no file, so it is looked
  // up as a section of ODBCINST.INI; its unregistered driverName shows that the result came from
  // the entry. "No Such Driver" finds no section and stays as it is.
  const Case cases[] = {
      {"its own path wins over odbcinst.ini", "own", own.c_str(), OdbcSandbox::driverName(), own, dateOf(own),
       "1024 bytes"},
      {"a description is resolved through odbcinst.ini", "described", OdbcSandbox::driverName(),
       "Unregistered Driver", sqlite, dateOf(sqlite), sqliteSize},
      {"a new data source takes the driver's registration", "", nullptr, OdbcSandbox::driverName(), sqlite,
       dateOf(sqlite), sqliteSize},
      {"a section without Driver falls back to the registration", "plain", nullptr, OdbcSandbox::driverName(),
       sqlite, dateOf(sqlite), sqliteSize},
      {"a missing file keeps its path and shows no date or size", "gone", "/nonexistent/dir/libdrv.so",
       OdbcSandbox::driverName(), "/nonexistent/dir/libdrv.so", "(unknown)", "(unknown)"},
      {"an unknown description stays as it is", "unknown", "No Such Driver", OdbcSandbox::driverName(),
       "No Such Driver", "(unknown)", "(unknown)"},
      {"nothing anywhere keeps the template", "", nullptr, "Unregistered Driver", "(unknown)", "(unknown)",
       "(unknown)"},
  };
  for (const auto& c : cases) {
    if (c.driverEntry) {
      ASSERT_TRUE(SQLWritePrivateProfileString(c.dsn, "Driver", c.driverEntry, "ODBC.INI"));
    } else if (c.dsn[0]) {
      // Creates the section with another key, so that it exists but has no Driver entry. A case
      // with an empty dsn writes nothing.
      ASSERT_TRUE(SQLWritePrivateProfileString(c.dsn, "Description", "x", "ODBC.INI"));
    }
    Shown s = show(c.dsn, c.driverName);
    EXPECT_EQ(s.path, c.path) << c.name;
    EXPECT_EQ(s.date, c.date) << c.name;
    EXPECT_EQ(s.size, c.size) << c.name;
  }
  // The expected dates come from the page's own source, so this checks that it yields a date for
  // an existing file.
  EXPECT_NE(dateOf(own), "");
}

// The page takes size 0 as no size and leaves that control alone, while the date is still written.
TEST(BaseInitAboutDialog, AnEmptyFileShowsNoSize) {
  OdbcSandbox sandbox;
  std::string empty = sandbox.dir() + "/empty.so";
  hyvtest::writeFile(empty, "");
  ASSERT_TRUE(SQLWritePrivateProfileString("empty", "Driver", empty.c_str(), "ODBC.INI"));
  Shown s = show("empty", OdbcSandbox::driverName());
  EXPECT_EQ(s.path, empty);
  EXPECT_EQ(s.date, dateOf(empty));
  EXPECT_EQ(s.size, "(unknown)");
}

TEST(BaseInitAboutDialog, TheVendorsFilesShowTheVendorLinesAndOthersHideTheirControls) {
  OdbcSandbox sandbox;
  struct Case {
    const char* fileName;
    bool vendor;
  };
  // The name must start with XO in either case, after at most one leading "lib": "libhyvXO.so"
  // fails because "hyv" follows the prefix. "X" and "lib" end before both letters are found.
  const Case cases[] = {
      {"XOodbc.so", true},   {"Xoodbc.so", true},    {"xOodbc.so", true},  {"xoodbc.so", true},
      {"libxoodbc.so", true}, {"libXOodbc.so", true}, {"XO", true},         {"libhyvXO.so", false},
      {"hyvodbc.so", false}, {"OXodbc.so", false},   {"X", false},         {"lib", false},
  };
  for (const auto& c : cases) {
    std::string path = sandbox.dir() + "/" + c.fileName;
    hyvtest::writeFile(path, "driver");
    // Each pass overwrites the same Driver entry, so show() sees only the current file.
    ASSERT_TRUE(SQLWritePrivateProfileString("vendor", "Driver", path.c_str(), "ODBC.INI"));
    Shown s = show("vendor", OdbcSandbox::driverName());
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.size, "6 bytes");
    if (c.vendor) {
      EXPECT_EQ(s.notice, "Notice line") << c.fileName;
      EXPECT_EQ(s.street, "Street line") << c.fileName;
      EXPECT_EQ(s.city, "City line") << c.fileName;
      EXPECT_TRUE(s.vendorControlsVisible) << c.fileName;
    } else {
      // The branch for other files hides controls but writes no text, so the templates remain.
      EXPECT_EQ(s.notice, "tmpl") << c.fileName;
      EXPECT_EQ(s.street, "tmpl") << c.fileName;
      EXPECT_EQ(s.city, "tmpl") << c.fileName;
      EXPECT_TRUE(s.vendorControlsHidden) << c.fileName;
    }
  }
}

}  // namespace
