// BaseInitSetupDialog and BaseSaveToInfoArray: the table's rows to the controls and back.
#include "hyvsetup/control_binding.h"

#include <cstring>

#include "common/char_class.h"
#include "common/control_ids.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"

namespace {

constexpr size_t kTextBuffer = 256;  // at most 255 bytes of a control's text reach the record

char* copyOf(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

// Adds the entries of a comma-separated list: leading spaces of each element are skipped,
// and an element with nothing left ends the list. False when the copy cannot be made.
bool addChoices(HWND combo, const char* choices) {
  size_t length = std::strlen(choices);
  char* list = static_cast<char*>(ramAlloc(length + 1));
  if (!list) return false;
  std::memcpy(list, choices, length + 1);
  if (*list) {
    char* element = list;
    for (;;) {
      char* comma = strFind(element, ',');
      if (comma) *comma = '\0';
      while (*element && isSpaceChar(element)) element += charLength(element);
      if (*element == '\0') break;
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(element));
      if (!comma) break;
      element = comma + 1;
    }
  }
  ramFree(list);
  return true;
}

// The bytes of text before its first space (text is cut in place).
void cutAtFirstSpace(char* text) {
  char* p = text;
  while (*p && !isSpaceChar(p)) p += charLength(p);
  *p = '\0';
}

}  // namespace

WvStatus BaseInitSetupDialog(HWND page, DSNInfoStruct* record) {
  SetDlgItemTextA(page, kDataSourceNameBox, record->dsnName ? record->dsnName : "");
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const SetupInfo& row = record->setupInfo[i];
    const char* value = record->values ? record->values[i] : nullptr;
    HWND control = GetDlgItem(page, row.controlId);
    switch (row.controlType) {
      case ctlEdit:
        SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
        SetWindowTextA(control, value ? value : "");
        break;
      case ctlRadio:
        if (value && *value && row.choices && strCompareCi(value, row.choices) == 0)
          CheckRadioButton(page, row.controlId, row.controlId, row.controlId);
        break;
      case ctlCheck:
        CheckDlgButton(page, row.controlId, value && BUTSTCMP(value, "1") == 0 ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ctlCombo:
        SendMessageA(control, CB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(value ? value : ""));
        break;
      case ctlComboList:
        if (!addChoices(control, row.choices ? row.choices : "")) return 1;
        SendMessageA(control, CB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(value ? value : ""));
        break;
      default:
        break;
    }
  }
  SendDlgItemMessageA(page, kDataSourceNameBox, EM_LIMITTEXT, 32, 0);
  SendDlgItemMessageA(page, kDescriptionBox, EM_LIMITTEXT, 255, 0);
  if (record->request == 1 && record->dsnName && record->dsnName[0] != '\0') {
    // The name that came with an add request cannot be changed on the page.
    EnableWindow(GetDlgItem(page, kDataSourceNameBox), FALSE);
    EnableWindow(GetDlgItem(page, kDataSourceNameLabel), FALSE);
  }
  return 0;
}

WvStatus BaseSaveToInfoArray(HWND page, DSNInfoStruct* record) {
  char text[kTextBuffer];
  text[0] = '\0';
  GetDlgItemTextA(page, kDataSourceNameBox, text, sizeof(text));
  ramFree(record->dsnName);
  record->dsnName = copyOf(text);
  if (!record->dsnName) return 1;
  if (!record->values) return 0;

  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const SetupInfo& row = record->setupInfo[i];
    if (row.controlType == ctlHidden) continue;
    HWND control = GetDlgItem(page, row.controlId);
    if (record->values[i]) {
      if (!control) {
        // The page lacks this control: the value stays, a list value cut at its first space.
        if (row.controlType == ctlComboList) cutAtFirstSpace(record->values[i]);
        continue;
      }
      ramFree(record->values[i]);
      record->values[i] = nullptr;
    }
    text[0] = '\0';
    bool store = true;
    switch (row.controlType) {
      case ctlEdit:
      case ctlCombo:
        GetWindowTextA(control, text, sizeof(text));
        break;
      case ctlRadio:
        if (IsDlgButtonChecked(page, row.controlId) == BST_CHECKED) strCopy(text, sizeof(text), row.choices);
        else store = false;  // an unchecked button leaves its row without a value
        break;
      case ctlCheck:
        strCopy(text, sizeof(text), IsDlgButtonChecked(page, row.controlId) == BST_CHECKED ? "1" : "0");
        break;
      case ctlComboList:
        GetWindowTextA(control, text, sizeof(text));
        cutAtFirstSpace(text);
        break;
      default:
        store = false;
        break;
    }
    if (!store) continue;
    record->values[i] = copyOf(text);
    if (!record->values[i]) return 1;
  }
  return 0;
}
