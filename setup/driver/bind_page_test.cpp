/*
 * Opens the Bind page twice as a modal dialog, once per client library name, and checks the Bind
 * button, the focus and the grantee box. The callback given to display_ before each dialog copies
 * the control states into locals, because the window exists only while DialogBoxParamA is running;
 * the expectations run after it returns.
 */
#include "driver/bind_page.h"

#include <gtest/gtest.h>

#include "driver/pages.h"
#include "driver/server_test_support.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/ram.h"

namespace {

using servertest::ServerTest;

// The Bind page run as a plain modal dialog (no sheet) over a record of the real table.
TEST_F(ServerTest, WithoutTheServerLibrariesTheBindButtonIsDisabledAndTheFocusStays) {
  struct Case {
    const char* serverLibrary;
    bool bindEnabled;
  };
  for (const Case& c : {Case{"memr16xo", true}, Case{"hyvnosuchlibrary", false}}) {
    serverClientLibraryName = c.serverLibrary;
    DSNInfoStruct record(nullptr, 2, "HYV ODBC Driver", nullptr, setupInfoTable, setupInfoCount);
    record.values = static_cast<char**>(ramAllocZ(sizeof(char*) * setupInfoCount));
    PROPSHEETPAGEA descriptor{};
    descriptor.dwSize = sizeof descriptor;
    descriptor.lParam = reinterpret_cast<LPARAM>(&record);
    // Starts as the opposite of the expected state, so a callback that never ran fails the check.
    bool bindEnabled = !c.bindEnabled, granteeEnabled = false;
    int focus = 0;
    display_.then([&] {
      HWND page = GetActiveWindow();
      bindEnabled = IsWindowEnabled(GetDlgItem(page, 323));
      focus = GetDlgCtrlID(GetFocus());
      granteeEnabled = IsWindowEnabled(GetDlgItem(page, 350));
    });
    DialogBoxParamA(resourceModule, MAKEINTRESOURCEA(4), nullptr, bindPageProc,
                    reinterpret_cast<LPARAM>(&descriptor));
    EXPECT_EQ(bindEnabled, c.bindEnabled) << c.serverLibrary;
    if (c.bindEnabled) EXPECT_EQ(focus, 308);
    else EXPECT_NE(focus, 308);
    EXPECT_TRUE(granteeEnabled);  // the rest of the page is as usual
  }
  // The name is global, so the last case's value would otherwise stay in force for later tests.
  serverClientLibraryName = HYV_SERVER_CLIENT_LIBRARY;
}

}  // namespace
