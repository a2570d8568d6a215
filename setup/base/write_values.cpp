// BaseWriteValuesToIni: the save of the sheet (the controls into the record, then the write).
#include "base/dsn_name.h"
#include "base/dsn_write.h"
#include "base/write_values.h"
#include "hyvsetup/control_binding.h"

// The exported save speaks the framework's WvStatus (0 = success); the write below it
// speaks the installer's style (true = written), as SetDSNAttributes does. This is the
// one place where the two meet.
WvStatus BaseWriteValuesToIni(HWND page, DSNInfoStruct* record) {
  if (BaseSaveToInfoArray(page, record) != 0) return 1;
  return writeSavedValues(page, record) ? 0 : 1;
}

void showNameRefusal(HWND page, const char* name) {
  char reserved[160];
  if (name && dsnNameIsReserved(name)) formatReservedNameError(name, reserved, sizeof(reserved));
  MessageBoxA(page, name && dsnNameIsReserved(name) ? reserved : dsnNameInvalidMessage, "Error",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool writeSavedValues(HWND page, DSNInfoStruct* record) {
  const char* name = record->dsnName;
  if (dsnNameWritable(name, OnRefusal::stayQuiet)) return SetDSNAttributes(record) != 0;
  showNameRefusal(page, name);
  return false;
}
