#include "common/installer_error.h"

#include "kqutl16/installer.h"

void postInstallerError(DWORD code, const char* message) {
  installer().SQLPostInstallerError(code, message ? message : "");
}
