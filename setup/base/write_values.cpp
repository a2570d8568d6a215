// BaseWriteValuesToIni: the save of the sheet.
#include "base/dsn_name.h"
#include "hyvsetup/control_binding.h"
#include "kqutl16/installer.h"

WvStatus BaseWriteValuesToIni(HWND page, DSNInfoStruct* record) {
  if (BaseSaveToInfoArray(page, record) != 0) return 1;
  const char* name = record->dsnName;
  if (name && name[0] != '\0' && dsnNameIsSafe(name) && !dsnNameIsReserved(name) && installer().SQLValidDSN(name))
    return SetDSNAttributes(record) != 0 ? 0 : 1;
  MessageBoxA(page, dsnNameInvalidMessage, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return 1;
}
