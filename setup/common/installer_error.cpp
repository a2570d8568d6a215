#include "common/installer_error.h"

#include "kqutl16/installer.h"

void postInstallerError(DWORD code, const char* message) {
  installer().SQLPostInstallerError(code, message ? message : "");
}

const char sheetCancelledText[] = "The setup was cancelled; nothing was written";
const char sheetCancelledAfterApplyText[] = "The setup was cancelled after Apply Now had written the data source";
