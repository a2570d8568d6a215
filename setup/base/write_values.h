// The write step of the sheet's save, for a page procedure that has saved the controls
// into the record already (BaseWriteValuesToIni is the save and this step).
#pragma once
#include "hyvsetup/control_binding.h"

// A name that cannot name a data source is refused with a message box on page that says
// why; otherwise SetDSNAttributes. True when written (SetDSNAttributes's polarity).
bool writeSavedValues(HWND page, DSNInfoStruct* record);
// Shows on page why name cannot name a data source (empty, invalid or reserved).
void showNameRefusal(HWND page, const char* name);
