// The General page: the data-source name and the connection settings. Its save writes
// the data source; it puts the Test Connect button on the sheet's frame; and it keeps
// the Location / Database and protocol fields consistent.
#include "driver/general_page.h"

#include <cstring>
#include <string>

#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/write_values.h"
#include "common/installer_error.h"
#include "common/modal_dialog.h"
#include "driver/collection_mirror.h"
#include "driver/field_check.h"
#include "driver/profile_file.h"
#include "driver/section_watch.h"
#include "driver/page_protocol.h"
#include "driver/pages.h"
#include "driver/setup_globals.h"
#include "hyvsetup/control_binding.h"
#include "kqutl16/text.h"

namespace {

HWND generalPageFrame = nullptr;  // the sheet's frame, remembered at WM_INITDIALOG
// The name under which this sheet's data source stands in the profile: the name it was
// opened with, then the name of each successful save. A save under any other name that
// another data source already holds asks first, since it replaces that data source.
std::string nameInProfile;

// The entries of that section as this sheet last saw them in the file (when it opened,
// and after each of its saves). A save that finds them changed asks first, since it
// would write over another program's edit.
SectionSeen sectionSeen;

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

// True when the save may go on: the sheet's section is as the sheet last saw it, or the
// user agreed to write over another program's change (No is the default).
bool confirmOverwritingOthers(HWND page) {
  if (!sectionSeen.exists) return true;
  const SectionSeen now = readSection(nameInProfile, sectionSeen.keys);
  if (now.exists && now.values == sectionSeen.values) return true;
  const std::string text = "The data source \"" + nameInProfile + "\" was " +
                           (now.exists ? "changed" : "removed") +
                           " by another program since this sheet read it. Save these settings over that "
                           "change? (No keeps the sheet open; open the data source again to see the change.)";
  return MessageBoxA(page, text.c_str(), "Data source changed",
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

constexpr int kTestConnectButton = 351;
constexpr int kLocationGroup[] = {356, 310, 357, 308};
constexpr int kDatabaseGroup[] = {358, 355};
constexpr int kTcpIpGroup[] = {326, 327, 332, 333, 339};
constexpr int kAppcGroup[] = {328, 329, 330, 334, 335, 336, 338};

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
      GetDlgItemTextA(page, 401, sharedDsnName, sizeof(sharedDsnName));
      setResult(page, retryRefusedSave(page, record, IDOK) ? 0 : 1);
      return TRUE;
    case PSN_APPLY:
      SendMessageA(page, WM_COMMAND, IDOK, 0);
      setResult(page, saveOk(record) ? PSNRET_NOERROR : refusalResult(page, record));
      return TRUE;
    case PSN_RESET:
      setSaveOk(record, true);
      return TRUE;
    case PSN_HELP:
      SendMessageA(page, WM_COMMAND, 9, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// True when the save may go on: the record's name is the sheet's own, or no other data
// source holds it, or the user agreed to replace that one (No is the default). A name
// that cannot name a data source is left to the write, which refuses it with its reason.
bool confirmReplacingAnother(HWND page, const DSNInfoStruct* record) {
  const char* name = record->dsnName;
  if (!dsnNameAcceptable(name) || strCompareCi(name, nameInProfile.c_str()) == 0) return true;
  if (!dataSourceExists(name)) return true;
  const std::string text = std::string("A data source named \"") + name +
                           "\" exists already. Saving under its name replaces its settings with these. "
                           "Replace it?";
  return MessageBoxA(page, text.c_str(), "Data source exists",
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

bool nameIsRefused(const DSNInfoStruct* record) { return !dsnNameAcceptable(record->dsnName); }

// The save of the sheet: every page's controls into the record, the checks of every value
// (named by its field), then the write (BaseWriteValuesToIni's, without saving the
// controls a second time). A refusal is always explained — the invalid-name message, the
// refused field's message, or that the file could not be written — and the focus goes
// to the field at fault. Success is told on the status line.
bool saveAndWrite(HWND page, DSNInfoStruct* record) {
  setLastWriteSucceeded(false);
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
  if (!readOnlyReason.empty()) {
    const std::string text = "The data source cannot be saved: " + readOnlyReason +
                             ". Nothing was written; Test Connect uses the values shown without saving them.";
    MessageBoxA(page, text.c_str(), "Read-only", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return false;
  }
  if (!confirmReplacingAnother(page, record)) {
    focusRefusedField(page, record, 401);
    return false;
  }
  if (!confirmOverwritingOthers(page)) return false;
  forgetPostedInstallerError();
  if (writeSavedValues(page, record) != 0) {
    if (nameIsRefused(record)) {
      focusRefusedField(page, record, 401);  // the message has been shown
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
  nameInProfile = record->dsnName ? record->dsnName : "";
  sectionSeen = readOwnSection(record, nameInProfile);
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
    case 9:
      openHelp(page, helpGeneralPage);
      return FALSE;
    case 306: return runPageDialog(page, record, 3, advancedPageProc) ? TRUE : FALSE;
    case 307: return runPageDialog(page, record, 4, bindPageProc) ? TRUE : FALSE;
    case 600:
      runPageDialog(page, record, 5, aboutPageProc);
      return FALSE;
    case 310:
    case 355:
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

bool readOnlySheetTakesControls(HWND anyPage, DSNInfoStruct* record) {
  if (readOnlyReason.empty() || !record) return false;
  HWND general = generalPageWindow(record);
  if (!general) general = anyPage;
  saveOtherPages(general, record);
  BaseSaveToInfoArray(general, record);
  return true;
}

void updateLocationDatabase(HWND page) {
  if (!page || !GetDlgItem(page, 310)) return;
  char location[2], database[2];
  GetDlgItemTextA(page, 310, location, sizeof(location));
  GetDlgItemTextA(page, 355, database, sizeof(database));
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
  if (!page || !GetDlgItem(page, 326)) return;
  showGroup(page, kTcpIpGroup, SW_SHOW);
  enableGroup(page, kTcpIpGroup, true);
  SendDlgItemMessageA(page, 327, EM_LIMITTEXT, 63, 0);
  SendDlgItemMessageA(page, 326, EM_LIMITTEXT, 63, 0);
  showGroup(page, kAppcGroup, SW_HIDE);
  char protocol[64];
  protocol[0] = '\0';
  GetDlgItemTextA(page, 304, protocol, sizeof(protocol));
  int command = std::strncmp(protocol, "HYV_", 4) == 0 ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(page, 303), command);
  ShowWindow(GetDlgItem(page, 343), command);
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
      nameInProfile = record && record->givenDsn ? record->givenDsn : "";
      noteReadOnly(page, generalPageFrame);
      sectionSeen = record ? readOwnSection(record, nameInProfile) : SectionSeen{};
      FillingControls filling;
      if (!record || BaseInitSetupDialog(page, record) != 0) return TRUE;
      SetFocus(GetDlgItem(page, 401));
      return FALSE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      return routeToPageHandlers(page, message, wParam, lParam, onNotify, onCommand);
    default:
      return FALSE;
  }
}
