/* The outcome of the last request (ConfigDSN call) of this process, as a code, so that a
 * program can act on it without reading the messages of the installer's error list:
 * a busy lock is worth a retry, a cancelled sheet may have left changes, a file could
 * not be read or written.
 *
 * The error records (SQLInstallerError) still say why, in words, for people. The
 * number tells a caller whether this library made the request it asked for: a request
 * the installer refused before it reached ConfigDSN (a driver that is not registered, a
 * setup library that cannot be loaded) leaves both fields as they were.
 *
 * Written by ConfigDSN on the thread that makes the request; read it on that thread
 * after the installer call returned. C linkage. */
#pragma once
#include <stdint.h>

#include "hyvsetup/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* HyvRequestResult.outcome. Of several failures in one request the most telling one is
 * kept, in this order: a cancel, a busy lock, a file problem, lack of memory, a refusal. */
enum {
  hyvRequestNone = 0,                 /* no request since the library was loaded */
  hyvRequestSucceeded = 1,
  hyvRequestRefused = 2,              /* refused or failed (the error records say why) */
  hyvRequestOutOfMemory = 3,
  hyvRequestFileError = 4,            /* the profile could not be read, written or locked */
  hyvRequestLockBusy = 5,             /* another program held the profile's lock for the whole wait;
                                         nothing was written */
  hyvRequestCancelled = 6,            /* the sheet was cancelled; the data source is as it was */
  hyvRequestCancelledAfterApply = 7,  /* cancelled; what an Apply Now wrote stays */
  hyvRequestCancelledKept = 8,        /* cancelled; what Test Connect or Bind Packages wrote stays */
};

typedef struct HyvRequestResult {
  uint64_t number;  /* requests (ConfigDSN calls) since the library was loaded */
  int32_t outcome;  /* of the last one: hyvRequest... */
} HyvRequestResult;

/* Fills *result (ignored when null). */
HYV_API void hyvLastRequestResult(HyvRequestResult* result);

#ifdef __cplusplus
}
#endif
