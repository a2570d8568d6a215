// Posted messages are copied into storage of this library before they are handed over:
// iODBC keeps the pointer it is given, not a copy, and reads it when the program asks
// for the error, after ConfigDSN has returned. A message on the caller's stack, in a
// std::string or in a buffer freed since would come back as garbage. The copies live in
// a ring that outlasts the installer's list (it holds fewer errors than the ring and
// clears them at its next call), and the library is linked so that it is never unloaded
// (-z nodelete), so that iODBC's unload after ConfigDSN cannot take the text away either.
#include "common/installer_error.h"

#include <cstring>

#include "common/request_outcome.h"
#include "kqutl16/installer.h"
#include "os/utf8.h"

namespace {

constexpr size_t kKeptMessages = 32;  // the installers keep at most 10 (unixODBC) or 8 (iODBC)
constexpr size_t kMessageSize = 1024;

char keptMessages[kKeptMessages][kMessageSize];
size_t nextKept = 0;
const char* lastKept = "";

// A copy of message, cut at a character boundary of UTF-8 text to fit.
const char* keep(const char* message) {
  char* slot = keptMessages[nextKept];
  nextKept = (nextKept + 1) % kKeptMessages;
  size_t length = osUtf8CutLength(message, std::strlen(message), kMessageSize - 1);
  std::memcpy(slot, message, length);
  slot[length] = '\0';
  return slot;
}

}  // namespace

void postInstallerError(DWORD code, const char* message) {
  noteRequestOutcome(outcomeOfInstallerError(code));
  lastKept = keep(message ? message : "");
  installer().SQLPostInstallerError(code, lastKept);
}

const char* lastPostedInstallerError() { return lastKept; }

void forgetPostedInstallerError() { lastKept = ""; }

const char sheetCancelledText[] = "The setup was cancelled; nothing was changed";
const char sheetCancelledAfterApplyText[] = "The setup was cancelled after Apply Now had written the data source";
const char sheetCancelledKeptText[] = "The setup was cancelled, but Test Connect or Bind Packages had written the data source";
