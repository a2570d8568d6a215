// The attribute table: one constant row per setting of a data source of this driver.
//
// The table drives parsing, loading, writing, the dialog controls and the connection
// string alike. setupInfoTable is constant and shared by every record; nothing writes
// to it. A record that needs other rows works on a private copy (see DSNInfoStruct).
#pragma once
#include <cstdint>
#include "hyvsetup/export.h"

// Kinds of control (SetupInfo::controlType).
enum : uint32_t {
  ctlEdit = 0,       // edit box
  ctlRadio = 1,      // radio button; choices is the value it stands for
  ctlCheck = 2,      // check box holding "1" or "0"
  ctlCombo = 3,      // combo box whose entries come from the template
  ctlComboList = 4,  // combo box whose entries come from choices (comma-separated)
  ctlHidden = 5,     // a value without a control
};

struct SetupInfo {
  const char* keyword;       // profile key and long keyword of attribute strings
  int16_t controlId;         // the dialog control that edits the setting
  uint32_t controlType;      // one of the ctl kinds
  const char* choices;       // radio value or combo list; read for no other kind
  const char* defaultValue;  // used when neither attribute string nor profile has one
  int16_t maxLength;         // edit limit of a ctlEdit control
  const char* shortKeyword;  // short keyword accepted in attribute strings; may be null
  int32_t rowFlag1;          // 0 or 1; carried, read by no operation of this library
  int32_t rowFlag2;          // 0 or 1; carried, read by no operation of this library
};

HYV_API extern const SetupInfo setupInfoTable[];
HYV_API extern const uint16_t setupInfoCount;  // 32
