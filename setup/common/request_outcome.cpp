// The outcome of the request in progress (see request_outcome.h).
#include "common/request_outcome.h"

#include <odbcinst.h>

#include "hyvsetup/request_result.h"

namespace {

bool inRequest = false;
HyvRequestResult last = {0, hyvRequestNone};

// How telling an outcome is: a cancel says what the file holds, a busy lock is worth a
// retry, a file problem names the file; lack of memory and a plain refusal say least.
int rank(int32_t outcome) {
  switch (outcome) {
    case hyvRequestCancelledAfterApply:
    case hyvRequestCancelledKept:
      return 6;
    case hyvRequestCancelled: return 5;
    case hyvRequestLockBusy: return 4;
    case hyvRequestFileError: return 3;
    case hyvRequestOutOfMemory: return 2;
    case hyvRequestRefused: return 1;
    default: return 0;
  }
}

}  // namespace

void beginRequestOutcome() {
  inRequest = true;
  ++last.number;
  last.outcome = hyvRequestRefused;
}

void endRequestOutcome(bool succeeded) {
  inRequest = false;
  if (succeeded) last.outcome = hyvRequestSucceeded;
}

void noteRequestOutcome(int32_t outcome) {
  if (inRequest && rank(outcome) > rank(last.outcome)) last.outcome = outcome;
}

int32_t outcomeOfInstallerError(DWORD code) {
  switch (code) {
    case ODBC_ERROR_OUT_OF_MEM: return hyvRequestOutOfMemory;
    case ODBC_ERROR_WRITING_SYSINFO_FAILED:
    case ODBC_ERROR_INVALID_PATH:
      return hyvRequestFileError;
    case ODBC_ERROR_USER_CANCELED: return hyvRequestCancelled;
    default: return hyvRequestRefused;
  }
}

extern "C" HYV_API void hyvLastRequestResult(HyvRequestResult* result) {
  if (result) *result = last;
}
