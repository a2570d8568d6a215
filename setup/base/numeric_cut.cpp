#include "base/numeric_cut.h"

#include "common/char_class.h"
#include "hyvsetup/setup_info.h"

long numericCutPosition(const char* value) {
  if (value[0] < '0' || value[0] > '9') return -1;
  size_t d = 0;
  while (value[d] >= '0' && value[d] <= '9') d += charLength(value + d);
  size_t e = d;
  while (value[e] != '\0' && isSpaceChar(value + e)) e += charLength(value + e);
  // The dash matches only as a one-byte character: a double-byte character whose second
  // byte has the dash's code is a different character.
  if (value[e] == '-' && charLength(value + e) == 1) return static_cast<long>(d);
  return -1;
}

void applyNumericCut(char* value) {
  long d = numericCutPosition(value);
  if (d >= 0) value[d] = '\0';
}

bool rowTakesNumericCut(const SetupInfo& row) {
  switch (row.controlType) {
    case ctlRadio:
    case ctlCheck:
    case ctlCombo:
    case ctlComboList:
      return true;
    case ctlEdit: {
      const char* d = row.defaultValue;
      if (!d || !*d) return false;
      for (; *d; ++d)
        if (*d < '0' || *d > '9') return false;
      return true;
    }
    default:
      return false;
  }
}
