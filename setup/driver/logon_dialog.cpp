// The logon dialog.
#include "driver/logon_dialog.h"

#include <cstring>
#include <string>

#include "common/modal_dialog.h"
#include "common/resource_text.h"
#include "common/secret.h"
#include "common/setup_globals.h"
#include "driver/server_client.h"
#include "driver/server_logon.h"
#include "kqutl16/property_sheet.h"

namespace {

constexpr int kTemplate = 6;
constexpr int kTextLimit = 8;
constexpr int kTextSize = kTextLimit + 1;

// What the dialog ended with; the procedure stores it beside EndDialog because the
// modal-dialog runner reports only whether the dialog could be shown.
struct LogonDialogState {
  INT_PTR result;
};

// Reads a box into a 9-byte buffer; a box that cannot be read counts as empty.
void readBox(HWND dialog, int id, char* text) {
  text[0] = '\0';
  if (GetDlgItemTextA(dialog, id, text, kTextSize) == 0) text[0] = '\0';
  text[kTextSize - 1] = '\0';
}

void endWith(HWND dialog, INT_PTR result) {
  if (auto* state = static_cast<LogonDialogState*>(wvGetWinPointer(dialog))) state->result = result;
  EndDialog(dialog, result);
}

// A failed logon has shown the server's message; the dialog stays for another try (a
// mistyped password is the common cause), with the password box emptied and focused.
// Only Cancel gives up.
void logOn(HWND dialog) {
  char userId[kTextSize];
  char password[kTextSize];
  readBox(dialog, logonUserIdBox, userId);
  readBox(dialog, logonPasswordBox, password);
  int failed = logonToServer(userId, password, dialog);
  clearSecret(password, sizeof password);
  clearSecret(userId, sizeof userId);
  SetDlgItemTextA(dialog, logonPasswordBox, "");
  if (failed != 1) {
    endWith(dialog, IDOK);
    return;
  }
  HWND passwordBox = GetDlgItem(dialog, logonPasswordBox);
  SetFocus(IsWindowEnabled(passwordBox) ? passwordBox : GetDlgItem(dialog, logonUserIdBox));
}

}  // namespace

void setDefaultButton(HWND dialog, int id, bool makeDefault) {
  if (makeDefault) {
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
    SendDlgItemMessageA(dialog, id, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else {
    SendDlgItemMessageA(dialog, id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

void updateLogonButtons(HWND dialog, const char* userId) {
  HWND passwordBox = GetDlgItem(dialog, logonPasswordBox);
  HWND logon = GetDlgItem(dialog, logonButton);
  if (userId && userId[0] != '\0') {
    if (!IsWindowEnabled(passwordBox)) EnableWindow(passwordBox, TRUE);
    if (IsWindowEnabled(logon)) return;
    setDefaultButton(dialog, logonCancelButton, false);
    EnableWindow(logon, TRUE);
    setDefaultButton(dialog, logonButton, true);
  } else {
    if (IsWindowEnabled(passwordBox)) EnableWindow(passwordBox, FALSE);
    if (!IsWindowEnabled(logon)) return;
    setDefaultButton(dialog, logonButton, false);
    EnableWindow(logon, FALSE);
    setDefaultButton(dialog, logonCancelButton, true);
  }
}

INT_PTR logonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      wvSetWinPointer(dialog, reinterpret_cast<void*>(lParam));
      SendDlgItemMessageA(dialog, logonUserIdBox, EM_LIMITTEXT, kTextLimit, 0);
      SendDlgItemMessageA(dialog, logonPasswordBox, EM_LIMITTEXT, kTextLimit, 0);
      // The stored id is cut to the box's 8 bytes at a character boundary, never inside
      // a character (half a character would be sent to the server).
      char stored[256];
      std::memset(stored, 0, sizeof stored);
      readDataSourceValue("LogonID", stored, sizeof stored);
      char storedUserId[kTextSize];
      copyTextCut(storedUserId, sizeof storedUserId, stored);
      SetDlgItemTextA(dialog, logonUserIdBox, storedUserId);
      // The server is named: it is the Server name, or the IP address when that is
      // empty, and the Server name may be shown on no page.
      char server[256];
      server[0] = '\0';
      readServerName(server, sizeof server);
      const std::string prompt = server[0] != '\0'
                                     ? std::string("Log on to the server ") + server + "\nto bind the packages of this data source."
                                     : std::string("No server is named (Server name, IP address);\nthe logon will fail.");
      SetDlgItemTextA(dialog, logonPrompt, prompt.c_str());
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int code = HIWORD(wParam);
      if (id == logonButton && code == BN_CLICKED) {
        logOn(dialog);
      } else if (id == logonCancelButton && code == BN_CLICKED) {
        endWith(dialog, logonCancelButton);
      } else if (id == logonUserIdBox && code == EN_CHANGE) {
        char userId[kTextSize];
        readBox(dialog, logonUserIdBox, userId);
        updateLogonButtons(dialog, userId);
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR runLogonDialog(HWND owner) {
  LogonDialogState state{IDCANCEL};
  if (runModalDialog(owner, kTemplate, logonDialogProc, reinterpret_cast<LPARAM>(&state)) != 0) return -1;
  return state.result;
}
