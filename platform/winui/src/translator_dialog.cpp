// winuiTranslatorDialog: the translator selection dialog, built in code like the
// message box. The list holds "No translator" and the given names; the static below it
// shows the library of the entry chosen; the option field is enabled only while a
// translator is chosen.
#include "winui/translator_dialog.h"

#include <strings.h>

#include <cstdio>


#include "dialogs.h"
#include "display_registry.h"
#include "request_display.h"
#include "window_procs.h"

namespace winui {
namespace {

// winuiTranslatorDialog builds the window and its controls, fills them, runs the modal loop and
// copies the outcome to the caller. The dialog procedure and its helpers reach the shared
// TranslatorDialogState through the window's DWLP_USER slot, which has to be set before the first
// showChoice. The caller's outputs change only after the loop has ended with IDOK.
constexpr int kWidth = 70, kHeight = 11;
// 70 - 15 - 3 = 52 cells: a full-width field covers columns 15 to 66, its closing bracket stands
// in 67, the blank in 68 and the border in 69.
constexpr int kFieldX = 15, kFieldWidth = kWidth - kFieldX - 3;  // a blank between bracket and border
constexpr int kOptionDigits = 10;  // 4294967295

// Lives on the stack of winuiTranslatorDialog for the whole modal run. It borrows the caller's
// choices array, and chosen and option are written only when OK is accepted.
struct TranslatorDialogState {
  const WinuiTranslatorChoice* choices;
  int count;
  int chosen;      // -1: no translator
  DWORD option;
};

TranslatorDialogState* stateOf(HWND dialog) {
  return reinterpret_cast<TranslatorDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The list index of the selection as an index into choices (-1: no translator).
int selectedChoice(HWND dialog) {
  // Entry 0 is "No translator", so entry 1 is choices[0]. A list without a selection reports a
  // negative index and also ends up as -1.
  LRESULT index = SendDlgItemMessageA(dialog, winuiTranslatorListId, CB_GETCURSEL, 0, 0);
  return index >= 1 ? static_cast<int>(index - 1) : -1;
}

// Brings the path and the option field in line with the selection. Disabling the field leaves its
// text alone, so the number is still there when a translator is picked again.
void showChoice(HWND dialog) {
  const TranslatorDialogState* s = stateOf(dialog);
  int choice = selectedChoice(dialog);
  const char* path = s && choice >= 0 && choice < s->count && s->choices[choice].path ? s->choices[choice].path : "";
  SetDlgItemTextA(dialog, winuiTranslatorPathId, path);
  EnableWindow(GetDlgItem(dialog, winuiTranslatorOptionId), choice >= 0 ? TRUE : FALSE);
}

// The option as typed: decimal digits, at most 4294967295; the empty field is 0.
bool parseOption(const char* text, DWORD* option) {
  // Testing after each digit keeps value below 2^32 before the next multiplication, so the 64-bit
  // sum cannot overflow however long the text is. For "4294967296" the last step gives 429496729 *
  // 10 + 6, which is over the limit. *option is written only on success.
  unsigned long long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  *option = static_cast<DWORD>(value);
  return true;
}

INT_PTR translatorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  TranslatorDialogState* s = stateOf(dialog);
  switch (LOWORD(wParam)) {
    case winuiTranslatorListId:
      if (HIWORD(wParam) == CBN_SELCHANGE) showChoice(dialog);
      return TRUE;
    case IDOK: {
      int choice = selectedChoice(dialog);
      DWORD option = 0;
      // Without a translator the field is not read and the option becomes 0, whatever number the
      // disabled field still shows.
      if (choice >= 0) {
        // Room for ten digits and the NUL, with one byte to spare. Starting out empty makes a read
        // that copies nothing parse as 0.
        char text[kOptionDigits + 2];
        text[0] = '\0';
        GetDlgItemTextA(dialog, winuiTranslatorOptionId, text, sizeof(text));
        if (!parseOption(text, &option)) {
          MessageBoxA(dialog, "The translation option must be a number from 0 to 4294967295.",
                      "Select Translator", MB_OK | MB_ICONWARNING);
          SetFocus(GetDlgItem(dialog, winuiTranslatorOptionId));
          // Returning without EndDialog keeps the dialog open, with the focus back on the field to
          // be corrected.
          return TRUE;
        }
      }
      if (s) {
        s->chosen = choice;
        s->option = option;
      }
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return TRUE;
  }
}

// A one-row static whose right edge is 14, leaving one free cell before the fields that start at
// column 15.
HWND label(HWND dialog, const char* text, int y) {
  return createControl(dialog, WindowKind::kStatic, 0, WS_CHILD | WS_VISIBLE, text,
                       RECT{2, y, kFieldX - 1, y + 1}, true, true);
}

}  // namespace
}  // namespace winui

using namespace winui;

extern "C" INT_PTR winuiTranslatorDialog(HWND owner, const WinuiTranslatorChoice* choices, int count,
                                         const char* selectedName, int* chosen, DWORD* option) {
  // A null choices array is accepted when count is 0; the list then holds just "No translator".
  // The -1 returns leave the outputs untouched.
  if (count < 0 || (count > 0 && !choices) || !chosen || !option) return -1;
  DisplayScope displayScope(owner);
  Display* display = displayScope.display();
  if (!display) return -1;
  TranslatorDialogState state{choices, count, -1, *option};
  HWND dialog = createEmptyDialog("Select Translator", kWidth, kHeight, translatorDialogProc, kSceneDialog);
  if (!dialog) return -1;
  {
    // The lock covers only this block, and the Window pointer is not used beyond it. An owner the
    // model does not know is stored as null.
    ModelLock lock;
    Window* w = findWindow(dialog);
    w->owner = findWindow(owner) ? owner : nullptr;
    w->defaultId = IDOK;
    w->dlgUser = reinterpret_cast<LONG_PTR>(&state);
  }
  label(dialog, "&Translator:", 1);
  HWND list = createControl(dialog, WindowKind::kComboBox, winuiTranslatorListId,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, "",
                            RECT{kFieldX, 1, kFieldX + kFieldWidth, 2}, true, true);
  label(dialog, "Library:", 3);
  createControl(dialog, WindowKind::kStatic, winuiTranslatorPathId, WS_CHILD | WS_VISIBLE | SS_MULTILINE, "",
                RECT{kFieldX, 3, kFieldX + kFieldWidth, 5}, true, true);
  label(dialog, "&Option:", 6);
  HWND optionBox = createControl(dialog, WindowKind::kEdit, winuiTranslatorOptionId,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, "",
                                 RECT{kFieldX, 6, kFieldX + kOptionDigits + 2, 7}, true, true);
  // 22 is two buttons of 10 cells and a gap of 2. (70 - 22) / 2 = 24 puts OK at columns 24 to 33
  // and Cancel at 36 to 45.
  int buttonsX = (kWidth - 22) / 2;
  createControl(dialog, WindowKind::kButton, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK",
                RECT{buttonsX, kHeight - 2, buttonsX + 10, kHeight - 1}, true, true);
  createControl(dialog, WindowKind::kButton, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                "Cancel", RECT{buttonsX + 12, kHeight - 2, buttonsX + 22, kHeight - 1}, true, true);
  if (!list || !optionBox || !GetDlgItem(dialog, IDCANCEL)) {
    destroyTree(dialog);
    modelChanged();
    return -1;
  }

  // Must be added first, and the list must stay unsorted, because selectedChoice relies on
  // choices[i] being entry i + 1.
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WINUI_NO_TRANSLATOR_TEXT));
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    const char* name = choices[i].name ? choices[i].name : "";
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The first match wins, ignoring case. selected == 0 doubles as "nothing found yet", so an
    // unknown, empty or null name leaves "No translator" selected.
    if (selected == 0 && selectedName && *selectedName && strcasecmp(name, selectedName) == 0) selected = i + 1;
  }
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  SendMessageA(optionBox, EM_LIMITTEXT, kOptionDigits, 0);
  char optionText[16];
  std::snprintf(optionText, sizeof(optionText), "%lu", static_cast<unsigned long>(*option));
  SetWindowTextA(optionBox, optionText);
  // Setting the selection by message does not send CBN_SELCHANGE, so the path and the enabled
  // state are set up by hand here.
  showChoice(dialog);
  SetFocus(list);

  ModalInfo info;
  info.kind = kSceneDialog;
  info.window = dialog;
  info.caption = "Select Translator";
  // Blocks until the procedure calls EndDialog. The state is read afterwards from this stack
  // frame, so destroying the window first loses nothing.
  INT_PTR result = runModal(dialog, display, info);
  destroyTree(dialog);
  modelChanged();
  if (result == IDOK) {
    *chosen = state.chosen;
    *option = state.option;
    return IDOK;
  }
  return IDCANCEL;
}
