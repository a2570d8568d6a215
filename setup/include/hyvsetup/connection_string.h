/* The connection string of a loaded data source (record_load.h), as the setup sheet's
 * Test Connect builds it from the values in memory (not from the profile), so that a
 * program can test a data source exactly as the sheet would.
 *
 * The result belongs to the caller (ramAlloc; free it with ramFree). No state: any
 * thread, on a loaded record no other thread changes. C linkage. */
#pragma once
#include <stdint.h>

#include "hyvsetup/export.h"
#include "hyvsetup/record_load.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The connection string the sheet's Test Connect builds from these values for driver
 * (a driver description): "DRIVER=driver;KEY=value;..." with every row that has a
 * non-empty value, by its long keyword, values that would change the string's meaning
 * in braces. 0 with *connectionString a ramAlloc text the caller frees with ramFree;
 * 1 when out of memory or an argument is null (*connectionString null). */
HYV_API int32_t hyvConnectionString(const char* driver, const HyvLoadedDataSource* loaded,
                                    char** connectionString);

#ifdef __cplusplus
}
#endif
