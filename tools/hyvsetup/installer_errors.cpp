// Prints SQLInstallerError records (see installer_errors.h).
#include "installer_errors.h"

#include <odbcinst.h>

namespace {

constexpr WORD firstRecord = 1;
constexpr WORD lastRecord = 8;  // the installer keeps at most eight readable records

void showPrintable(char* text) {
  for (unsigned char* at = reinterpret_cast<unsigned char*>(text); *at != 0; ++at) {
    if (*at < 0x20 || *at == 0x7F) *at = '?';
  }
}

}  // namespace

int printInstallerErrors(std::FILE* out) {
  int printed = 0;
  for (WORD record = firstRecord; record <= lastRecord; ++record) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD length = 0;
    const RETCODE rc = SQLInstallerError(record, &code, message, sizeof message, &length);
    // SQL_SUCCESS_WITH_INFO: the message was cut to the buffer; it is still terminated.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    message[sizeof message - 1] = '\0';
    showPrintable(message);
    std::fprintf(out, "hyvsetup: installer error %lu: %s\n", static_cast<unsigned long>(code),
                 message);
    ++printed;
  }
  return printed;
}
