// Prints SQLInstallerError records (see installer_errors.h).
#include "installer_errors.h"

#include <odbcinst.h>

#include <cstring>

#include "common/installer_error.h"

namespace {

constexpr WORD firstRecord = 1;
constexpr WORD lastRecord = 8;  // the installer keeps at most eight readable records

void showPrintable(char* text) {
  for (unsigned char* at = reinterpret_cast<unsigned char*>(text); *at != 0; ++at) {
    if (*at < 0x20 || *at == 0x7F) *at = '?';
  }
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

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
    showPrintable(message);
    if (code == ODBC_ERROR_USER_CANCELED) {
      // The sheet's own account of a cancel is no installer failure: it is printed as
      // what it says, and tells whether changes stay.
      report.cancelled = true;
      if (startsWith(message, sheetCancelledAfterApplyText) || startsWith(message, sheetCancelledKeptText))
        report.writtenBeforeCancel = true;
      std::fprintf(out, "hyvsetup: %s\n", message);
      ++report.printed;
      continue;
    }
    std::fprintf(out, "hyvsetup: installer error %lu: %s\n", static_cast<unsigned long>(code),
                 message);
    ++report.printed;
  }
  return report;
}
