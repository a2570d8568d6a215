/*
 * Runs the modal logon dialog against a scripted display. Each test queues its steps on display_
 * before calling runLogonDialog, because that call returns only when the dialog has ended; the
 * queued steps type, click and copy control states out while it is open, and most checks follow
 * the call. A script for a dialog that opens must therefore end with a step that closes it.
 * Profile values are set first, since the dialog reads them as it opens.
 */
#include "driver/logon_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "driver/server_test_support.h"
#include "os/code_page_override.h"

namespace {

using servertest::ServerTest;

struct DialogState {
  bool passwordEnabled = false, logonEnabled = false;
  int defaultId = 0;
  bool logonIsDefault = false, cancelIsDefault = false;
  std::string userId;
};

// Must run inside a queued step, while the dialog is the active window. The default button is
// recorded in two places, the dialog's default id and the button's own style, so both are read.
DialogState look() {
  HWND d = GetActiveWindow();
  DialogState s;
  s.passwordEnabled = IsWindowEnabled(GetDlgItem(d, logonPasswordBox));
  s.logonEnabled = IsWindowEnabled(GetDlgItem(d, logonButton));
  s.defaultId = LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0));
  // The style word also holds flags such as WS_VISIBLE, so the button type is masked out before
  // the comparison.
  s.logonIsDefault = (GetWindowLongPtrA(GetDlgItem(d, logonButton), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  s.cancelIsDefault =
      (GetWindowLongPtrA(GetDlgItem(d, logonCancelButton), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  char text[32] = "";
  GetDlgItemTextA(d, logonUserIdBox, text, sizeof text);
  s.userId = text;
  return s;
}

void expectUserIdState(const DialogState& s, bool present, const char* when) {
  EXPECT_EQ(s.passwordEnabled, present) << when;
  EXPECT_EQ(s.logonEnabled, present) << when;
  EXPECT_EQ(s.defaultId, present ? logonButton : logonCancelButton) << when;
  EXPECT_EQ(s.logonIsDefault, present) << when;
  EXPECT_EQ(s.cancelIsDefault, !present) << when;
}

TEST_F(ServerTest, TheButtonsFollowTheUserId) {
  removeProfileKey("LogonID");
  DialogState empty, typed, cleared;
  display_.then([&] { empty = look(); })
      .type(logonUserIdBox, "A")
      .then([&] { typed = look(); })
      .type(logonUserIdBox, "B")  // a further change leaves the buttons alone
      .replace(logonUserIdBox, "")
      .then([&] { cleared = look(); })
      .click(logonCancelButton);
  EXPECT_EQ(runLogonDialog(nullptr), logonCancelButton);
  expectUserIdState(empty, false, "no stored user id");
  expectUserIdState(typed, true, "one character typed");
  expectUserIdState(cleared, false, "deleted again");
}

TEST_F(ServerTest, TheStoredLogonIdIsProposedCutToEightBytesAtACharacterBoundary) {
  OsCodePage saved = osSystemCodePage();
  // UTF-8 makes C3 A9 one character of two bytes. Seven letters plus it are 9 bytes, and a plain
  // cut at 8 would keep C3 alone, so the whole character goes and 7 bytes remain; six letters plus
  // it are exactly 8 and stay whole.
  osSetSystemCodePage(osCodePageUtf8);
  struct Case {
    const char* stored;
    const char* shown;
  };
  for (const Case& c : {Case{"BOB", "BOB"}, Case{"ABCDEFGHIJK", "ABCDEFGH"},
                        Case{"abcdefg\xC3\xA9", "abcdefg"}, Case{"abcdef\xC3\xA9", "abcdef\xC3\xA9"}}) {
    setProfile({{"LogonID", c.stored}});
    DialogState s;
    display_.then([&] { s = look(); }).click(logonCancelButton);
    EXPECT_EQ(runLogonDialog(nullptr), logonCancelButton);
    EXPECT_EQ(s.userId, c.shown) << c.stored;
    // A proposed id must enable the controls just as a typed one does.
    expectUserIdState(s, true, c.stored);
  }
  osSetSystemCodePage(saved);
}

TEST_F(ServerTest, EscPressesCancelAndTheCloseBoxDoesNotCloseTheDialog) {
  bool openAfterClose = false;
  HWND dialog = nullptr;
  display_.then([&] { dialog = GetActiveWindow(); })
      .then([&] { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); })
      .then([&] { openAfterClose = GetActiveWindow() == dialog; })
      .escape();
  EXPECT_EQ(runLogonDialog(nullptr), logonCancelButton);
  EXPECT_TRUE(openAfterClose);
  // Had the close command ended the dialog, the Esc step would still be queued here.
  EXPECT_EQ(display_.pendingActions(), 0u);
}

TEST_F(ServerTest, AFailedLogonLeavesTheDialogOpenForAnotherTry) {
  ASSERT_EQ(loadServerLibraries(), 0u);
  std::string passwordAfterFailure;
  int focusAfterFailure = 0;
  scriptLogon(servertest::kUser, "wrong");
  display_
      .then([&] {
        // The buffer starts non-empty, so the empty string checked later must come from reading
        // the box.
        char text[16] = "x";
        GetDlgItemTextA(GetActiveWindow(), logonPasswordBox, text, sizeof text);
        passwordAfterFailure = text;
        focusAfterFailure = GetDlgCtrlID(GetFocus());
      })
      .type(logonPasswordBox, servertest::kPassword)
      .click(logonButton);
  EXPECT_EQ(runLogonDialog(nullptr), IDOK);
  EXPECT_EQ(display_.messageBoxes.size(), 1u);  // the refusal of the first try
  EXPECT_EQ(passwordAfterFailure, "");
  EXPECT_EQ(focusAfterFailure, logonPasswordBox);
  EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionOpen));
  // IDOK leaves the session open, so it is closed here before the second half expects a closed
  // one.
  logoffServer();

  // Cancel after a failed try gives up; the session stays closed.
  display_.messageBoxes.clear();
  scriptLogon(servertest::kUser, "wrong");
  display_.click(logonCancelButton);
  EXPECT_EQ(runLogonDialog(nullptr), logonCancelButton);
  EXPECT_EQ(display_.messageBoxes.size(), 1u);
  EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed));
}

TEST_F(ServerTest, ADialogThatCannotBeShownGivesMinusOne) {
  // Without a resource module the template cannot be loaded. The global is put back afterwards for
  // the tests that follow.
  HINSTANCE resources = resourceModule;
  resourceModule = nullptr;
  EXPECT_EQ(runLogonDialog(nullptr), -1);
  resourceModule = resources;
}

}  // namespace

namespace {

// The dialog names the server the logon goes to: the Server name, else the IP address.
TEST_F(ServerTest, TheDialogNamesTheServerItLogsOnTo) {
  struct Case {
    std::map<std::string, std::string> profile;
    std::string prompt;
  };
  // The first case gives both values, which proves that the name wins over the address.
  const Case cases[] = {
      {{{"ServerName", "db1"}, {"IpAddress", "db1.example.com"}},
       "Log on to the server db1\nto bind the packages of this data source."},
      {{{"ServerName", ""}, {"IpAddress", "db1.example.com"}},
       "Log on to the server db1.example.com\nto bind the packages of this data source."},
      {{{"ServerName", ""}, {"IpAddress", ""}}, "No server is named (Server name, IP address);\nthe logon will fail."},
  };
  for (const Case& c : cases) {
    setProfile(c.profile);
    std::string prompt;
    display_.then([&] {
      char text[256] = "";
      GetDlgItemTextA(GetActiveWindow(), logonPrompt, text, sizeof text);
      prompt = text;
    }).click(logonCancelButton);
    EXPECT_EQ(runLogonDialog(nullptr), logonCancelButton);
    EXPECT_EQ(prompt, c.prompt);
  }
}

}  // namespace
