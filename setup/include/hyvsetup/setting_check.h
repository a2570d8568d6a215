/* Checking a value of one setting before it is written, by the rules the setup sheet
 * and ConfigDSN apply: a list value must be one of its choices (compared without regard
 * to case), a check value "0" or "1", a number digits within its range; no value may
 * hold a line break or more than 255 bytes (the profile could not read it back).
 *
 * Rows are named by their index in setupInfoTable (setting_table.h). The functions keep
 * no state and allocate nothing: any thread. C linkage. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hyvsetup/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The result of hyvCheckSettingValue. */
enum {
  hyvValueAccepted = 0,
  hyvValueLineBreak = 1,   /* a carriage return or a line feed */
  hyvValueTooLong = 2,     /* more than 255 bytes */
  hyvValueEmpty = 3,       /* a list, check or number row given the empty text */
  hyvValueNotAChoice = 4,  /* not one of the list's choices */
  hyvValueNotACheck = 5,   /* a check row given something else than 0 or 1 */
  hyvValueNotANumber = 6,  /* a number row given something else than digits */
  hyvValueOutOfRange = 7,  /* digits outside the row's range */
  hyvValueUnknownRow = 8,  /* no row has that index, or value is null */
};

/* Checks value (NUL-terminated) for row index and returns one of the codes above. With
 * spelling not null, an accepted value's stored form is given there: for a list row
 * the choice as the table spells it (pointing into the library's constant choices),
 * otherwise value itself; *spellingLength (when not null) is its length. */
HYV_API int32_t hyvCheckSettingValue(uint16_t index, const char* value, const char** spelling,
                                     size_t* spellingLength);

/* One line, without the newline, that names the row and says what it accepts, for the
 * problem hyvCheckSettingValue found, e.g. "TcpPort: '-1' is not a number from 1 to
 * 65535". The value is quoted with control characters shown as '?'. Cut to size bytes
 * with its NUL (size at least 1); "" for hyvValueUnknownRow. */
HYV_API void hyvDescribeValueProblem(uint16_t index, const char* value, int32_t problem, char* out,
                                     size_t size);

#ifdef __cplusplus
}
#endif
