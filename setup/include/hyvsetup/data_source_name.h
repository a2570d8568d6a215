/* Checking a data-source name by the rules ConfigDSN applies before it writes: 1 to 32
 * bytes, no blank at either end, no control character and none of [ ] { } ( ) ? * = ! @
 * , ; \ ; and none of the installer's own sections (ODBC, ODBC Data Sources, ODBC
 * Drivers, ODBC Translators, Default, in any letter case). The installer's SQLValidDSN
 * is not asked; a caller that wants its verdict too asks it.
 *
 * No state, no allocation: any thread. C linkage. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "hyvsetup/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The result of hyvCheckDataSourceName. */
enum {
  hyvNameAccepted = 0,
  hyvNameReserved = 1,  /* one of the installer's own sections */
  hyvNameInvalid = 2,   /* breaks one of the rules above (also a null name) */
};

/* Checks name. On a refusal, message (when not null) receives the text ConfigDSN posts
 * for it, which quotes the name and states the rules; cut to size bytes with its NUL. */
HYV_API int32_t hyvCheckDataSourceName(const char* name, char* message, size_t size);

/* The text ConfigDSN posts for a name it finds invalid (the name quoted, at most 40 bytes
 * of it with control characters shown as '?', and every rule), for a name another check
 * refused (the installer's SQLValidDSN). Cut to size bytes with its NUL. */
HYV_API void hyvDescribeDataSourceName(const char* name, char* message, size_t size);

#ifdef __cplusplus
}
#endif
