// BaseInitAboutDialog: the driver's library file on the About page.
#include "hyvsetup/about_info.h"

#include <cstdio>
#include <cstring>

#include "common/control_ids.h"
#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "kqutl16/files.h"
#include "kqutl16/profile.h"
#include "kqutl16/text.h"

namespace {

constexpr int kPathSize = 388;  // at most 387 bytes of path
constexpr unsigned int kVendorNotice = 20170, kVendorStreet = 20171, kVendorCity = 20172;

bool fileExists(const char* path) {
  char date[kPathSize];
  long size = 0;
  return bosFileDateSize(path, date, &size) == 0;
}

// The driver file as the profile names it (empty when neither file has an entry).
// dataSourceDriver, when not null, is the data source's entry, read already.
void driverFilePath(const DSNInfoStruct* record, const char* dataSourceDriver, char* path) {
  path[0] = '\0';
  if (dataSourceDriver)
    strCopy(path, kPathSize, dataSourceDriver);
  else if (record->givenDsn && record->givenDsn[0] != '\0')
    ntGetProfileString(record->givenDsn, "Driver", "", path, kPathSize, profileFileName, 0);
  if (path[0] == '\0' && record->driverName && record->driverName[0] != '\0')
    ntGetProfileString(record->driverName, "Driver", "", path, kPathSize, "ODBCINST.INI", 0);
  // The installer registers a data source with the driver's description, not its file:
  // a description names the driver's section of ODBCINST.INI.
  if (path[0] != '\0' && !std::strchr(path, '/') && !fileExists(path)) {
    char resolved[kPathSize];
    ntGetProfileString(path, "Driver", "", resolved, kPathSize, "ODBCINST.INI", 0);
    if (resolved[0] != '\0') strCopy(path, kPathSize, resolved);
  }
}

// The vendor's driver files are named XO... (on this system with the usual "lib" before).
bool isVendorFile(const char* fileName) {
  const char* n = std::strncmp(fileName, "lib", 3) == 0 ? fileName + 3 : fileName;
  return (n[0] == 'X' || n[0] == 'x') && (n[1] == 'O' || n[1] == 'o');
}

}  // namespace

WvStatus BaseInitAboutDialog(HWND page, DSNInfoStruct* record) {
  return BaseInitAboutDialogWithEntry(page, record, nullptr);
}

WvStatus BaseInitAboutDialogWithEntry(HWND page, DSNInfoStruct* record, const char* dataSourceDriver) {
  char path[kPathSize];
  char work[kPathSize];
  path[0] = '\0';
  if (record) driverFilePath(record, dataSourceDriver, path);
  if (path[0] != '\0') {
    SetDlgItemTextA(page, kDriverFileText, path);
    std::memset(work, 0, sizeof(work));
    long size = 0;
    bosFileDateSize(path, work, &size);
    if (work[0] != '\0') SetDlgItemTextA(page, kDriverDateText, work);
    if (size != 0) {
      std::snprintf(work, sizeof(work), "%li bytes", size);
      SetDlgItemTextA(page, kDriverSizeText, work);
    }
  }
  char fileName[260];
  char extension[4];
  bosParseName(path, fileName, extension, 0);
  if (isVendorFile(fileName)) {
    const unsigned int lines[] = {kVendorNotice, kVendorStreet, kVendorCity};
    for (int i = 0; i < 3; ++i) {
      char text[512];
      loadResourceText(text, lines[i]);
      SetDlgItemTextA(page, kVendorLineTexts[i], text);
    }
  } else {
    for (int id : kVendorOnlyLabels) ShowWindow(GetDlgItem(page, id), SW_HIDE);
  }
  return 0;
}
