// The General page: the data-source name and the connection settings. Its save writes
// the data source; it puts the Test Connect button on the sheet's frame; and it keeps
// the Location / Database and protocol fields consistent.
#include "driver/general_page.h"

#include <cstring>
#include <string>

#include "base/attribute_list.h"
#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/numeric_cut.h"
#include "base/write_values.h"
#include "common/control_ids.h"
#include "common/installer_error.h"
#include "common/modal_dialog.h"
#include "common/setup_globals.h"
#include "driver/collection_mirror.h"
#include "driver/field_check.h"
#include "driver/page_protocol.h"
#include "driver/pages.h"
#include "driver/profile_file.h"
#include "driver/section_watch.h"
#include "driver/sheet_state.h"
#include "hyvsetup/control_binding.h"
#include "kqutl16/parser.h"
#include "kqutl16/text.h"

namespace {

HWND generalPageFrame = nullptr;  // the sheet's frame, remembered at WM_INITDIALOG

// Shows value in the control of row on every created page (as the row's control takes
// it); the record keeps it. The sheet's own fill, not an edit of the user.
void showRowValue(DSNInfoStruct* record, const SetupInfo& row, const char* value) {
  WvPropertySheet* sheet = sheetOf(record);
  for (int p = 0; sheet && sheet->sheetHeader && p < sheet->sheetHeader->pageCount; ++p) {
    HWND page = sheet->sheetHeader->pages[p].pageWindow;
    HWND control = page && IsWindow(page) ? GetDlgItem(page, row.controlId) : nullptr;
    if (!control) continue;
    FillingControls filling;
    switch (row.controlType) {
      case ctlEdit: SetWindowTextA(control, value); break;
      case ctlCheck: CheckDlgButton(page, row.controlId, std::strcmp(value, "1") == 0 ? BST_CHECKED : BST_UNCHECKED); break;
      case ctlCombo:
      case ctlComboList: SendMessageA(control, CB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(value)); break;
      default: break;
    }
    if (p == 0) updateLocationDatabase(page);
  }
}

// Why this sheet cannot save ("" when it can): told when the sheet opens (caption and
// status line) and again by OK and Apply Now, which write nothing then.
std::string readOnlyReason;

// Marks the sheet read-only when the profile cannot be written by this user.
void noteReadOnly(HWND page, HWND frame) {
  readOnlyReason = profileWriteRefusal();
  if (readOnlyReason.empty()) return;
  char caption[256];
  caption[0] = '\0';
  GetWindowTextA(frame, caption, sizeof(caption));
  SetWindowTextA(frame, (std::string(caption) + " (read-only)").c_str());
  WinuiSetStatusText(page, ("Read-only: " + readOnlyReason + "; Test Connect works, saving does not").c_str());
}

// The value the sheet would write for key: the record's row, or its driver.
std::string sheetValueOf(const DSNInfoStruct* record, const std::string& key) {
  if (strCompareCi(key.c_str(), "Driver") == 0) return record->driverName ? record->driverName : "";
  for (uint16_t i = 0; i < record->infoCount; ++i)
    if (strCompareCi(record->setupInfo[i].keyword, key.c_str()) == 0)
      return record->values && record->values[i] ? record->values[i] : "";
  return "";
}

std::string shownValue(const std::string& value) {
  return value == "\x01" ? "(none)" : value.empty() ? "(empty)" : value;
}

// True when the save may go on: the sheet's section is as the sheet last saw it, or its
// changes agree with the sheet's values, or the user agreed to write over them. The
// question names each entry that the other program changed, its value beside the
// sheet's. Yes writes over them; No takes the file's values into the sheet (nothing is
// written, the editing goes on); Cancel (the default, and Esc) writes nothing.
bool confirmOverwritingOthers(HWND page, DSNInfoStruct* record) {
  const SectionSeen& seen = sheetSectionSeen();
  const std::string& name = sheetNameInProfile();
  if (!seen.exists) return true;
  const SectionSeen now = readSection(name, seen.keys);
  if (now.exists && now.values == seen.values) return true;
  if (!now.exists) {
    const std::string text = "The data source \"" + name +
                             "\" was removed by another program since this sheet read it. Save these settings "
                             "anyway? (No keeps the sheet open and writes nothing.)";
    return MessageBoxA(page, text.c_str(), "Data source changed",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
  }
  std::string differences;
  std::vector<size_t> changed;
  for (size_t k = 0; k < seen.keys.size(); ++k) {
    if (now.values[k] == seen.values[k]) continue;
    changed.push_back(k);
    const std::string here = sheetValueOf(record, seen.keys[k]);
    if (here == now.values[k]) continue;  // the other program made the same change
    differences += "\n  " + seen.keys[k] + ": " + shownValue(now.values[k]) + " in the file, " + shownValue(here) +
                   " here";
  }
  if (differences.empty()) return true;
  const std::string text = "The data source \"" + name + "\" was changed by another program since this sheet read it:" +
                           differences +
                           "\nYes saves these settings over that change; No takes the file's values into the "
                           "sheet to edit on; Cancel writes nothing.";
  const int answer = MessageBoxA(page, text.c_str(), "Data source changed",
                                 MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3 | MB_TASKMODAL);
  if (answer == IDYES) return true;
  if (answer == IDNO) {
    for (size_t k : changed) {
      const std::string value = now.values[k] == "\x01" ? "" : now.values[k];
      for (uint16_t i = 0; i < record->infoCount; ++i) {
        const SetupInfo& row = record->setupInfo[i];
        if (strCompareCi(row.keyword, seen.keys[k].c_str()) != 0) continue;
        if (BaseSetInfoValue(record, row.controlId, value.c_str()) == 0) showRowValue(record, row, value.c_str());
      }
    }
    // The file's state is now the one the sheet has seen: the next save asks no more.
    sheetSetSectionSeen(now);
    WinuiSetStatusText(page, "Took the other program's values; nothing was written");
  }
  return false;
}

constexpr int kLocationGroup[] = {kLocationLabel, kLocationBox, kCollectionLabel, collectionBox};
constexpr int kDatabaseGroup[] = {kDatabaseLabel, kDatabaseBox};
constexpr int kTcpIpGroup[] = {kIpAddressBox, kPortBox, kTcpIpFrame, kIpAddressLabel, kPortLabel};
constexpr int kAppcGroup[] = {kPartnerLuBox, kLocalLuBox, kModeNameBox, kAppcFrame, kPartnerLuLabel, kLocalLuLabel,
                              kModeNameLabel};

template <size_t N>
void enableGroup(HWND page, const int (&ids)[N], bool enable) {
  for (int id : ids) EnableWindow(GetDlgItem(page, id), enable ? TRUE : FALSE);
}

template <size_t N>
bool groupHolds(const int (&ids)[N], int id) {
  for (int member : ids)
    if (member == id) return true;
  return false;
}

template <size_t N>
void showGroup(HWND page, const int (&ids)[N], int command) {
  for (int id : ids) ShowWindow(GetDlgItem(page, id), command);
}

// The Test Connect button goes on the frame, in the row and the size of its OK button.
void createTestConnectButton(HWND frame) {
  HWND ok = GetDlgItem(frame, IDOK);
  RECT r{};
  GetWindowRect(ok, &r);
  POINT topLeft{r.left, r.top};
  ScreenToClient(frame, &topLeft);
  int w = r.right - r.left, h = r.bottom - r.top;
  HWND button = CreateWindowExA(0, "BUTTON", "&Test Connect", 0x40010C00, w - 5, topLeft.y, w, h, frame,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(kTestConnectButton)),
                                resourceModule, nullptr);
  SendMessageA(button, WM_SETFONT, static_cast<WPARAM>(SendMessageA(ok, WM_GETFONT, 0, 0)), TRUE);
  ShowWindow(button, SW_SHOWNORMAL);
}

// Runs another page's template as a modal dialog over this page. The page gets a page
// descriptor whose application value is the record, as inside the sheet; while it runs the
// record has no sheet, so the page's own save and cancel commands close it.
bool runPageDialog(HWND page, DSNInfoStruct* record, int16_t templateId, DLGPROC procedure) {
  PROPSHEETPAGEA descriptor{};
  descriptor.dwSize = sizeof(descriptor);
  descriptor.lParam = reinterpret_cast<LPARAM>(record);
  WvPropertySheet* sheet = record->sheetState;
  record->sheetState = nullptr;
  unsigned int failed = runModalDialog(page, templateId, procedure, reinterpret_cast<LPARAM>(&descriptor));
  record->sheetState = sheet;
  return failed == 0;
}

BOOL onNotify(HWND page, DSNInfoStruct* record, const NMHDR* n) {
  switch (n->code) {
    case PSN_SETACTIVE:
      if (WvPropertySheet* sheet = sheetOf(record)) {
        sheet->sheetHeader->sheetWindow = n->hwndFrom;
        sheet->sheetHeader->pages[0].pageWindow = page;
      }
      setSaveOk(record, true);
      // Apply Now is enabled by the user's edits (reportEdit), not by showing a page.
      updateLocationDatabase(page);
      showProtocolFields(page);
      return TRUE;
    case PSN_KILLACTIVE:
      std::memset(sharedDsnName, 0, sizeof(sharedDsnName));
      GetDlgItemTextA(page, kDataSourceNameBox, sharedDsnName, sizeof(sharedDsnName));
      setResult(page, retryRefusedSave(page, record, IDOK) ? 0 : 1);
      return TRUE;
    case PSN_APPLY:
      // The General page is applied first; its write carries every page, so the other
      // pages' applies of the same round write no more.
      setApplyRoundWritten(false);
      SendMessageA(page, WM_COMMAND, IDOK, 0);
      setApplyRoundWritten(saveOk(record));
      setResult(page, saveOk(record) ? PSNRET_NOERROR : refusalResult(page, record));
      return TRUE;
    case PSN_RESET:
      setSaveOk(record, true);
      sheetRestoreUnaskedWrites(page, record);
      return TRUE;
    case PSN_HELP:
      SendMessageA(page, WM_COMMAND, 9, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// True when the save may go on: the record's name is the sheet's own, or no other data
// source holds it, or the user agreed to replace that one (No is the default; the sheet
// state then keeps the replaced section, for a Cancel to bring back). A name that cannot
// name a data source is left to the write, which refuses it with its reason.
bool confirmReplacingAnother(HWND page, const DSNInfoStruct* record) {
  sheetNoteReplacing("");
  const char* name = record->dsnName;
  if (!dsnNameWritable(name, OnRefusal::stayQuiet) || strCompareCi(name, sheetNameInProfile().c_str()) == 0) return true;
  if (!dataSourceExists(name)) return true;
  const std::string text = std::string("A data source named \"") + name +
                           "\" exists already. Saving under its name replaces its settings with these. "
                           "Replace it?";
  if (MessageBoxA(page, text.c_str(), "Data source exists",
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) != IDYES)
    return false;
  sheetNoteReplacing(name);
  return true;
}

bool nameIsRefused(const DSNInfoStruct* record) { return !dsnNameWritable(record->dsnName, OnRefusal::stayQuiet); }

// A row's value as a write stores it: a list choice or number in its long form
// ("15 - fifteen") as its leading number.
std::string valueAsWritten(const SetupInfo& row, const char* value) {
  if (!value) return "";
  const long cut = rowTakesNumericCut(row) ? numericCutPosition(value) : -1;
  return cut >= 0 ? std::string(value, static_cast<size_t>(cut)) : std::string(value);
}

// Whether the request's attribute list (read as the record read it) sets a row to a value
// that, as it would be written, the data source's section as the sheet found it does not
// hold.
bool requestBringsEdits(const DSNInfoStruct* record) {
  if (!record->attributes || !record->values) return false;
  WvValueParser parser(WvSubString(record->attributes, scannedLength(record->attributes)), 0, nullptr, 0);
  if (parser.initialize() != 0) return false;
  const SectionSeen& seen = sheetSectionSeen();
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const SetupInfo& row = record->setupInfo[i];
    const bool given = parser.getAttributeValue(row.keyword) ||
                       (row.shortKeyword && parser.getAttributeValue(row.shortKeyword));
    if (given && seenValue(seen, row.keyword) != valueAsWritten(row, record->values[i])) return true;
  }
  return false;
}

// The save of the sheet: every page's controls into the record, the checks of every value
// (named by its field), then the write (BaseWriteValuesToIni's, without saving the
// controls a second time). A refusal is always explained — the invalid-name message, the
// refused field's message, or that the file could not be written — and the focus goes
// to the field at fault. Success is told on the status line.
bool saveAndWrite(HWND page, DSNInfoStruct* record) {
  setLastWriteSucceeded(false);
  if (!checkSheetWithoutWriting(page, record)) return false;
  if (!readOnlyReason.empty()) {
    const std::string text = "The data source cannot be saved: " + readOnlyReason +
                             ". Nothing was written; Test Connect uses the values shown without saving them.";
    MessageBoxA(page, text.c_str(), "Read-only", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return false;
  }
  if (!confirmReplacingAnother(page, record)) {
    focusRefusedField(page, record, kDataSourceNameBox);
    return false;
  }
  if (!confirmOverwritingOthers(page, record)) return false;
  forgetPostedInstallerError();
  if (!writeSavedValues(page, record)) {
    if (nameIsRefused(record)) {
      focusRefusedField(page, record, kDataSourceNameBox);  // the message has been shown
    } else {
      // The reason is the installer error the write posted (a lock held by another
      // program, a file that cannot be written), the text its caller would read.
      const std::string reason = lastPostedInstallerError();
      const std::string text = "The data source could not be written to the ODBC profile" +
                               (reason.empty() ? std::string() : ": " + reason) +
                               ". The sheet keeps your changes; OK or Apply Now tries again.";
      MessageBoxA(page, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
    return false;
  }
  setLastWriteSucceeded(true);
  sheetStateWritten(record);
  std::string file = profileFileOfWrites();
  WinuiSetStatusText(page, ("Saved to " + (file.empty() ? std::string("the ODBC profile") : file)).c_str());
  return true;
}

BOOL onCommand(HWND page, DSNInfoStruct* record, WPARAM wParam) {
  reportEdit(page, record, wParam);
  switch (LOWORD(wParam)) {
    case IDOK: {
      if (sheetOf(record)) {
        setSaveOk(record, saveAndWrite(page, record));
      } else if (BaseWriteValuesToIni(page, record) == 0) {
        EndDialog(page, static_cast<INT_PTR>(wParam));
      }
      return FALSE;
    }
    case IDCANCEL:
      EndDialog(page, static_cast<INT_PTR>(wParam));
      return FALSE;
    case kPageHelpCommand:
      openHelp(page, helpGeneralPage);
      return FALSE;
    case kShowAdvancedCommand: return runPageDialog(page, record, 3, advancedPageProc) ? TRUE : FALSE;
    case kShowBindCommand: return runPageDialog(page, record, 4, bindPageProc) ? TRUE : FALSE;
    case kShowAboutCommand:
      runPageDialog(page, record, 5, aboutPageProc);
      return FALSE;
    case kLocationBox:
    case kDatabaseBox:
      updateLocationDatabase(page);
      return FALSE;
    case kTestConnectButton:
      runTestConnectCommand(page, generalPageFrame);
      return FALSE;
    case collectionBox:
      // The Bind page holds a Collection box too; each edit is copied there. The box
      // belongs to the Location group, whose exclusion settles when it loses the focus.
      if (HIWORD(wParam) == EN_CHANGE) mirrorCollection(page, record);
      if (HIWORD(wParam) == EN_KILLFOCUS) updateLocationDatabase(page);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// The checks of a save without its write (a page change after a refused save): every
// page's controls into the record, each value's rules, the name. A refusal is explained
// and its field focused, as the save does.
bool checkSheetWithoutWriting(HWND page, DSNInfoStruct* record) {
  // The other pages first: saving a page without the name box empties the record's
  // name, which the General page's own save then puts back.
  saveOtherPages(page, record);
  if (BaseSaveToInfoArray(page, record) != 0) return false;
  RefusedField refused;
  if (!checkFields(record, &refused)) {
    MessageBoxA(page, refused.message, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    focusRefusedField(page, record, refused.controlId);
    return false;
  }
  if (nameIsRefused(record)) {
    showNameRefusal(page, record->dsnName);
    focusRefusedField(page, record, kDataSourceNameBox);
    return false;
  }
  return true;
}

bool readOnlySheetTakesControls(HWND anyPage, DSNInfoStruct* record) {
  if (readOnlyReason.empty() || !record) return false;
  HWND general = generalPageWindow(record);
  if (!general) general = anyPage;
  saveOtherPages(general, record);
  BaseSaveToInfoArray(general, record);
  return true;
}

void updateLocationDatabase(HWND page) {
  if (!page || !GetDlgItem(page, kLocationBox)) return;
  char location[2], database[2];
  GetDlgItemTextA(page, kLocationBox, location, sizeof(location));
  GetDlgItemTextA(page, kDatabaseBox, database, sizeof(database));
  bool hasLocation = location[0] != '\0', hasDatabase = database[0] != '\0';
  // The group that holds the focus is never disabled under the user: the exclusion
  // settles when the focus leaves it (EN_KILLFOCUS comes here too).
  int focused = GetDlgCtrlID(GetFocus());
  bool focusInPage = GetParent(GetFocus()) == page;
  bool enableLocation = hasLocation || !hasDatabase || (focusInPage && groupHolds(kLocationGroup, focused));
  bool enableDatabase = hasDatabase || !hasLocation || (focusInPage && groupHolds(kDatabaseGroup, focused));
  enableGroup(page, kLocationGroup, enableLocation);
  enableGroup(page, kDatabaseGroup, enableDatabase);
}

void showProtocolFields(HWND page) {
  if (!page || !GetDlgItem(page, kIpAddressBox)) return;
  showGroup(page, kTcpIpGroup, SW_SHOW);
  enableGroup(page, kTcpIpGroup, true);
  SendDlgItemMessageA(page, kPortBox, EM_LIMITTEXT, 63, 0);
  SendDlgItemMessageA(page, kIpAddressBox, EM_LIMITTEXT, 63, 0);
  showGroup(page, kAppcGroup, SW_HIDE);
  char protocol[64];
  protocol[0] = '\0';
  GetDlgItemTextA(page, kProtocolBox, protocol, sizeof(protocol));
  int command = std::strncmp(protocol, "HYV_", 4) == 0 ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(page, kServerNameBox), command);
  ShowWindow(GetDlgItem(page, kServerNameLabel), command);
  enableGroup(page, kAppcGroup, false);
}

INT_PTR generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      generalPageFrame = GetParent(page);
      createTestConnectButton(generalPageFrame);
      DSNInfoStruct* record = adoptRecord(page, lParam);
      winCenterBox(page);
      registerPageWindow(page, record, generalPageProc);
      sheetStateOpen(record);
      noteReadOnly(page, generalPageFrame);
      {
        FillingControls filling;
        if (!record || BaseInitSetupDialog(page, record) != 0) return TRUE;
      }
      // Values the request brought (a command line's KEY=VALUE) that the file does not
      // hold are edits still to be applied.
      if (sheetOf(record) && requestBringsEdits(record))
        SendMessageA(generalPageFrame, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      SetFocus(GetDlgItem(page, kDataSourceNameBox));
      return FALSE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      return routeToPageHandlers(page, message, wParam, lParam, onNotify, onCommand);
    default:
      return FALSE;
  }
}
