// Prints SQLInstallerError records (see installer_errors.h).
#include "installer_errors.h"

#include <odbcinst.h>

#include <cstring>
#include <string>

#include "commands.h"
#include "common/installer_error.h"
#include "kqutl16/profile_store.h"
#include "output.h"

namespace {

constexpr WORD firstRecord = 1;
constexpr WORD lastRecord = 8;  // the installer keeps at most eight readable records

void showPrintable(char* text) {
  for (unsigned char* at = reinterpret_cast<unsigned char*>(text); *at != 0; ++at) {
    if (*at < 0x20 || *at == 0x7F) *at = '?';
  }
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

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

int installerErrorStatus(unsigned long code, const char* message) {
  switch (code) {
    case ODBC_ERROR_USER_CANCELED:
      return startsWith(message, sheetCancelledAfterApplyText) || startsWith(message, sheetCancelledKeptText)
                 ? exitCancelledAfterApply
                 : exitCancelled;
    case ODBC_ERROR_REQUEST_FAILED:
      // The profile store's lock errors: held by another program, or not to be had.
      if (std::strncmp(message, "Cannot lock ", 12) == 0)
        return std::strstr(message, profileLockBusyText) ? exitLockBusy : exitFileError;
      return exitRefused;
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

InstallerErrorReport printInstallerErrors(std::FILE* out) {
  InstallerErrorReport report;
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
    const int status = installerErrorStatus(code, message);
    if (report.printed == 0 || rank(status) > rank(report.status)) report.status = status;
    showPrintable(message);
    if (code == ODBC_ERROR_USER_CANCELED) {
      // The sheet's own account of a cancel is no installer failure: it is printed as
      // what it says, and tells whether changes stay.
      report.cancelled = true;
      report.writtenBeforeCancel = report.writtenBeforeCancel || status == exitCancelledAfterApply;
      std::fprintf(out, "hyvsetup: %s\n", message);
      keepComplaint(message);
      ++report.printed;
      continue;
    }
    std::fprintf(out, "hyvsetup: installer error %lu: %s\n", static_cast<unsigned long>(code), message);
    keepComplaint("installer error " + std::to_string(code) + ": " + message);
    ++report.printed;
  }
  return report;
}
