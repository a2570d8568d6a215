// The exported check of a data-source name (hyvsetup/data_source_name.h): the rules of
// dsn_name.h, and the texts ConfigDSN posts for a name it refuses.
#include "hyvsetup/data_source_name.h"

#include "base/dsn_name.h"

extern "C" HYV_API int32_t hyvCheckDataSourceName(const char* name, char* message, size_t size) {
  const bool hasRoom = message && size > 0;
  if (hasRoom) message[0] = '\0';
  if (!name) return hyvNameInvalid;
  if (dsnNameIsReserved(name)) {
    if (hasRoom) formatReservedNameError(name, message, size);
    return hyvNameReserved;
  }
  if (!dsnNameIsSafe(name)) {
    if (hasRoom) formatDsnNameError(name, message, size);
    return hyvNameInvalid;
  }
  return hyvNameAccepted;
}

extern "C" HYV_API void hyvDescribeDataSourceName(const char* name, char* message, size_t size) {
  if (message && size > 0) formatDsnNameError(name ? name : "", message, size);
}
