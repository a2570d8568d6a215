/* The attribute table as a client of the setup library sees it: for each setting of a
 * data source its keywords, its page on the setup sheet, its default, what it accepts
 * (a list of choices, 0 or 1, a range of numbers, or free text) and whether its values
 * take the numeric cut ("15 - fifteen" is stored as "15").
 *
 * The rows are those of setupInfoTable, in its order, and are named by their index
 * there (0 to hyvSettingCount() - 1). Every text handed out is constant storage of the
 * library that lives as long as the library is loaded; nothing is allocated. The
 * functions keep no state: any thread. C linkage, plain C structs, so that a program in
 * any language can describe and check settings before it asks for a request. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hyvsetup/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes of an attribute list that ConfigDSN reads: every element with its NUL, not
 * counting the list's closing NUL. A longer list loses its tail. */
#define HYV_MAX_ATTRIBUTE_BYTES 2048

/* HyvSettingInfo.kind */
enum {
  hyvSettingText = 0,    /* free text */
  hyvSettingList = 1,    /* one of choices */
  hyvSettingCheck = 2,   /* "0" or "1" */
  hyvSettingNumber = 3,  /* digits within [minimum, maximum] */
};

typedef struct HyvSettingInfo {
  const char* keyword;       /* the profile key and long keyword of attribute lists */
  const char* shortKeyword;  /* the short keyword; "" when the row has none */
  const char* page;          /* the sheet's page that edits it: "General", "Advanced", "Bind" */
  const char* defaultValue;  /* the value of a data source that does not set it ("" for none) */
  int32_t kind;              /* hyvSetting... */
  const char* choices;       /* hyvSettingList: the choices, comma-separated; else "" */
  uint32_t minimum;          /* hyvSettingNumber: the range; else 0 */
  uint32_t maximum;
  int32_t numericCut;        /* 1 when a value is stored cut to its leading number */
} HyvSettingInfo;

/* The number of rows (setupInfoCount). */
HYV_API uint16_t hyvSettingCount(void);

/* Fills *info for row index. 0 on success; 1 (info untouched) for an index beyond the
 * table or a null info. */
HYV_API int32_t hyvDescribeSetting(uint16_t index, HyvSettingInfo* info);

/* What row index accepts, for listings: "TCP/IP, APPC", "0 or 1", "1 to 65535", or ""
 * for free text (also for an index beyond the table). Cut to size bytes with its NUL
 * (size at least 1). */
HYV_API void hyvDescribeSettingChoices(uint16_t index, char* out, size_t size);

/* Cuts value (NUL-terminated, the caller's) in place to its leading number when row
 * index takes the numeric cut and the value begins with a number followed, after
 * optional blanks, by a dash; leaves it alone otherwise. */
HYV_API void hyvApplyNumericCut(uint16_t index, char* value);

#ifdef __cplusplus
}
#endif
