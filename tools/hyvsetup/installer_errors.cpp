// Prints SQLInstallerError records (see installer_errors.h).
#include "installer_errors.h"

#include <odbcinst.h>

#include <cstring>
#include <string>

#include "commands.h"
#include "hyvsetup/request_result.h"
#include "output.h"

namespace {

constexpr WORD firstRecord = 1;
constexpr WORD lastRecord = 8;  // the installer keeps at most eight readable records

void showPrintable(char* text) {
  for (unsigned char* at = reinterpret_cast<unsigned char*>(text); *at != 0; ++at) {
    if (*at < 0x20 || *at == 0x7F) *at = '?';
  }
}

// The more telling of two statuses: a cancel, then the causes a script acts on
// (lock, file, driver), then out of memory, then a plain refusal.
int rank(int status) {
  switch (status) {
    case exitCancelledAfterApply: return 6;
    case exitCancelled: return 5;
    case exitLockBusy: return 4;
    case exitFileError: return 3;
    case exitDriverProblem: return 2;
    case exitFailed: return 1;
    default: return 0;
  }
}

}  // namespace

int installerErrorStatus(unsigned long code) {
  switch (code) {
    case ODBC_ERROR_USER_CANCELED:
      return exitCancelled;
    case ODBC_ERROR_WRITING_SYSINFO_FAILED:
    case ODBC_ERROR_INVALID_PATH:
      return exitFileError;
    case ODBC_ERROR_COMPONENT_NOT_FOUND:
    case ODBC_ERROR_LOAD_LIB_FAILED:
      return exitDriverProblem;
    case ODBC_ERROR_OUT_OF_MEM:
      return exitFailed;
    default:
      return exitRefused;
  }
}

int requestOutcomeStatus(int outcome) {
  switch (outcome) {
    case hyvRequestCancelledAfterApply:
    case hyvRequestCancelledKept:
      return exitCancelledAfterApply;
    case hyvRequestCancelled: return exitCancelled;
    case hyvRequestLockBusy: return exitLockBusy;
    case hyvRequestFileError: return exitFileError;
    case hyvRequestOutOfMemory: return exitFailed;
    default: return exitRefused;
  }
}

InstallerErrorReport printInstallerErrors(std::FILE* out, int libraryOutcome) {
  InstallerErrorReport report;
  const int libraryStatus = requestOutcomeStatus(libraryOutcome);
  for (WORD record = firstRecord; record <= lastRecord; ++record) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD length = 0;
    // unixODBC writes a NUL at message[size] when it cuts the text (and copies size + 1
    // bytes for a text of exactly size bytes): pass one byte less than the buffer holds.
    const RETCODE rc = SQLInstallerError(record, &code, message, sizeof message - 1, &length);
    // SQL_SUCCESS_WITH_INFO: the message was cut to the buffer; it is still terminated.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    message[sizeof message - 1] = '\0';
    const int status = installerErrorStatus(code);
    if (report.printed == 0 || rank(status) > rank(report.status)) report.status = status;
    showPrintable(message);
    if (code == ODBC_ERROR_USER_CANCELED) {
      // The sheet's own account of a cancel is no installer failure: it is printed as
      // what it says, and tells whether changes stay.
      report.cancelled = true;
      report.writtenBeforeCancel = libraryStatus == exitCancelledAfterApply;
      std::fprintf(out, "hyvsetup: %s\n", message);
      keepComplaint(message);
      ++report.printed;
      continue;
    }
    std::fprintf(out, "hyvsetup: installer error %lu: %s\n", static_cast<unsigned long>(code), message);
    keepComplaint("installer error " + std::to_string(code) + ": " + message);
    ++report.printed;
  }
  // What the library knows of its request counts where it tells more than the records.
  if (report.printed > 0 && rank(libraryStatus) > rank(report.status)) report.status = libraryStatus;
  return report;
}
