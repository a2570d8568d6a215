// BaseWriteValuesToIni: the save of the sheet (the controls into the record, then the write).
#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/write_values.h"
#include "hyvsetup/control_binding.h"

WvStatus BaseWriteValuesToIni(HWND page, DSNInfoStruct* record) {
  if (BaseSaveToInfoArray(page, record) != 0) return 1;
  return writeSavedValues(page, record);
}

void showNameRefusal(HWND page, const char* name) {
  char reserved[160];
  if (name && dsnNameIsReserved(name)) formatReservedNameError(name, reserved, sizeof(reserved));
  MessageBoxA(page, name && dsnNameIsReserved(name) ? reserved : dsnNameInvalidMessage, "Error",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

WvStatus writeSavedValues(HWND page, DSNInfoStruct* record) {
  const char* name = record->dsnName;
  if (dsnNameAcceptable(name)) return SetDSNAttributes(record) != 0 ? 0 : 1;
  showNameRefusal(page, name);
  return 1;
}
