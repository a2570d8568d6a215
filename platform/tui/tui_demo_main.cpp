// tui_demo: a test program for the terminal display. It shows a four-page property
// sheet from a resource file with page procedures that write every notification they
// get to a log file, so that the end-to-end tests (tests/tui_e2e.sh) and the latency
// benchmark can drive the real display in tmux or a pty and check what the dialog
// manager received. Not installed.
//
//   tui_demo --log FILE --resources FILE [--help-file FILE] [--animate] [--value TEXT]
//   tui_demo --log FILE --resources FILE --logon           the logon dialog alone
//   tui_demo --log FILE --message TEXT [--caption TEXT]     a message box alone
//
// Page 1: Test Connect (a button the page puts on the frame) shows a message box.
// Page 2: Translator... asks Yes / No. Page 3: the grant check box enables its two
// controls; Bind Packages opens the logon dialog. Page 4 (with --animate): a thread
// changes a line of text every 100 ms while the sheet runs. F1 / Help opens the help
// topic of the page. Edits on any page send PSM_CHANGED (Apply Now lights up).
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "winui/display.h"
#include "winui/windows.h"
#include "winui/winuser.h"

namespace {

FILE* logFile = nullptr;
std::string helpFile;
HMODULE resources = nullptr;
std::atomic<bool> stopAnimation{false};
HANDLE animationThread = nullptr;
bool animate = false;
std::string initialValue;

void logLine(const std::string& line) {
  if (!logFile) return;
  std::fprintf(logFile, "%s\n", line.c_str());
  std::fflush(logFile);
}

std::string textOf(HWND dialog, int id) {
  char buffer[512];
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}

int pageOf(HWND page) { return static_cast<int>(GetWindowLongPtrA(page, DWLP_USER)); }

DWORD animationMain(LPVOID parameter) {
  HWND page = static_cast<HWND>(parameter);
  for (int tick = 1; !stopAnimation.load(); ++tick) {
    SetDlgItemTextA(page, 603, ("* tick " + std::to_string(tick) + " *").c_str());
    Sleep(100);
  }
  return 0;
}

INT_PTR logonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dialog, 345, EM_LIMITTEXT, 8, 0);
      SendDlgItemMessageA(dialog, 347, EM_LIMITTEXT, 8, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == 345 && code == EN_CHANGE) {
        const bool any = GetWindowTextLengthA(GetDlgItem(dialog, 345)) > 0;
        EnableWindow(GetDlgItem(dialog, 347), any);
        EnableWindow(GetDlgItem(dialog, 344), any);
        SendMessageA(dialog, DM_SETDEFID, any ? 344 : 346, 0);
        return TRUE;
      }
      if (id == 344 && code == BN_CLICKED) {
        // The password itself is never written anywhere; its length shows the limit.
        logLine("logon user=" + textOf(dialog, 345) +
                " password-length=" + std::to_string(GetWindowTextLengthA(GetDlgItem(dialog, 347))));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == 346 && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return TRUE;  // IDCANCEL itself does nothing: Esc presses the Cancel button
    }
    default: return FALSE;
  }
}

void fillCombo(HWND page, int id, std::initializer_list<const char*> entries) {
  HWND combo = GetDlgItem(page, id);
  if (!combo) return;
  for (const char* e : entries) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void initPage(HWND page, int index) {
  SetWindowLongPtrA(page, DWLP_USER, index);
  logLine("page " + std::to_string(index) + " init");
  fillCombo(page, 304, {"TCP/IP", "APPC"});
  fillCombo(page, 340, {"Single", "Multiple"});
  fillCombo(page, 313, {"Commit", "Always", "Never"});
  fillCombo(page, 341, {"Character", "Binary", "Mixed", "Double byte", "Graphic", "Unicode", "None", "Other"});
  fillCombo(page, 318, {"Commit", "Deallocate"});
  fillCombo(page, 342, {"Add", "Replace"});
  if (index == 0) {
    SendDlgItemMessageA(page, 401, EM_LIMITTEXT, 32, 0);
    if (!initialValue.empty()) SetDlgItemTextA(page, 401, initialValue.c_str());
    // A button of the page's that lives on the frame, beside the sheet's own buttons.
    CreateWindowExA(0, "BUTTON", "&Test Connect", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 2, 21, 16,
                    1, GetParent(page), reinterpret_cast<HMENU>(static_cast<uintptr_t>(351)), nullptr, nullptr);
  }
  if (index == 2) {
    EnableWindow(GetDlgItem(page, 349), FALSE);
    EnableWindow(GetDlgItem(page, 350), FALSE);
  }
  if (index == 3 && animate)
    animationThread = CreateThread(nullptr, 0, animationMain, page, 0, nullptr);
}

INT_PTR pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initPage(page, static_cast<int>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam));
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
      const int index = pageOf(page);
      const std::string prefix = "page " + std::to_string(index) + " ";
      switch (n->code) {
        case PSN_SETACTIVE: logLine(prefix + "setactive"); break;
        case PSN_KILLACTIVE: logLine(prefix + "killactive"); break;
        case PSN_RESET: logLine(prefix + "reset"); break;
        case PSN_APPLY:
          logLine(prefix + "apply" + (index == 0 ? " name=" + textOf(page, 401) + " description=" + textOf(page, 402)
                                                 : std::string()));
          break;
        case PSN_HELP: {
          static const ULONG_PTR contexts[] = {505, 507, 10141, 505};
          logLine(prefix + "help");
          BOOL shown = WinHelpA(page, helpFile.c_str(), HELP_CONTEXT, contexts[index & 3]);
          logLine(prefix + "help-closed " + std::to_string(shown));
          break;
        }
        default: break;
      }
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      const std::string prefix = "page " + std::to_string(pageOf(page)) + " ";
      if (code == EN_CHANGE) {
        logLine(prefix + "change " + std::to_string(id));
        SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        return TRUE;
      }
      if (code == CBN_SELCHANGE) {
        char entry[128] = "";
        HWND combo = GetDlgItem(page, id);
        LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        if (sel >= 0) SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(entry));
        logLine(prefix + "select " + std::to_string(id) + " " + entry);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      logLine(prefix + "click " + std::to_string(id));
      if (id == 351) {
        int r = MessageBoxA(page, "Connected to the data source.", "Test Connect", MB_OK | MB_ICONINFORMATION);
        logLine("messagebox " + std::to_string(r));
      } else if (id == 305) {
        int r = MessageBoxA(page, "Use a translator for this data source?", "Translator", MB_YESNO | MB_ICONQUESTION);
        logLine("messagebox " + std::to_string(r));
      } else if (id == 316) {
        const bool on = IsDlgButtonChecked(page, 316) == BST_CHECKED;
        EnableWindow(GetDlgItem(page, 349), on);
        EnableWindow(GetDlgItem(page, 350), on);
      } else if (id == 323) {
        INT_PTR r = DialogBoxParamA(resources, MAKEINTRESOURCEA(6), page, logonProc, 0);
        logLine("logon-result " + std::to_string(r));
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: tui_demo --log FILE --resources FILE [--help-file FILE] [--animate] [--value TEXT]\n"
               "       tui_demo --log FILE --resources FILE --logon\n"
               "       tui_demo --log FILE --message TEXT [--caption TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string logPath, resourcePath, message, caption = "Message";
  bool logon = false, messageOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--log" && value(&logPath)) continue;
    if (a == "--resources" && value(&resourcePath)) continue;
    if (a == "--help-file" && value(&helpFile)) continue;
    if (a == "--value" && value(&initialValue)) continue;
    if (a == "--caption" && value(&caption)) continue;
    if (a == "--message" && value(&message)) {
      messageOnly = true;
      continue;
    }
    if (a == "--animate") {
      animate = true;
      continue;
    }
    if (a == "--logon") {
      logon = true;
      continue;
    }
    return usage();
  }
  if (logPath.empty() || (resourcePath.empty() && !messageOnly)) return usage();
  logFile = std::fopen(logPath.c_str(), "a");
  if (!logFile) {
    std::perror(logPath.c_str());
    return 2;
  }
  logLine("pid " + std::to_string(getpid()));
  if (messageOnly) {
    int r = MessageBoxA(nullptr, message.c_str(), caption.c_str(), MB_OKCANCEL);
    logLine("messagebox " + std::to_string(r));
    std::fclose(logFile);
    return r > 0 ? 0 : 1;
  }
  char error[512] = "";
  resources = winuiLoadResourceFile(resourcePath.c_str(), error, sizeof error);
  if (!resources) {
    std::fprintf(stderr, "tui_demo: %s\n", error);
    return 2;
  }
  INT_PTR result;
  if (logon) {
    result = DialogBoxParamA(resources, MAKEINTRESOURCEA(6), nullptr, logonProc, 0);
  } else {
    PROPSHEETPAGEA pages[4] = {};
    for (int i = 0; i < 4; ++i) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEA);
      pages[i].hInstance = resources;
      pages[i].pszTemplate = MAKEINTRESOURCEA(2 + i);
      pages[i].pfnDlgProc = pageProc;
      pages[i].lParam = i;
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
    header.hInstance = resources;
    header.pszCaption = "HYV Data Source Setup";
    header.nPages = 4;
    header.ppsp = pages;
    result = PropertySheetA(&header);
  }
  stopAnimation.store(true);
  if (animationThread) {
    WaitForSingleObject(animationThread, INFINITE);
    CloseHandle(animationThread);
  }
  logLine("result " + std::to_string(result));
  if (result < 0) logLine(std::string("unavailable: ") + winui::displayUnavailableReason());
  winuiFreeResourceFile(resources);
  std::fclose(logFile);
  return result < 0 ? 1 : 0;
}
