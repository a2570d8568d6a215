// Prints the installer's error records (SQLInstallerError) after a failed request, and
// tells what they say: a cancelled setup sheet, and the exit status the failure means.
//
// Reads records 1 to 8 until the installer has no more, and writes each as one line
// "hyvsetup: installer error CODE: message", CODE being the installer's error code
// (ODBC_ERROR_...); the setup sheet's account of a cancel (ODBC_ERROR_USER_CANCELED) is
// no failure and is written as "hyvsetup: message". Control characters in a message are
// shown as '?', so that every record stays on its line and no message can drive the
// terminal. Each line is also kept as a complaint for the JSON error object (output.h).
// What a failure means is decided by codes, never by the words of a message: each
// record's installer error code, and the setup library's outcome of the request
// (hyvsetup/request_result.h), which tells a busy lock from another refusal and a cancel
// that left changes from one that did not.
// Keeps no state of its own; call it on the thread that made the failed request (the
// installer's list is per process).
#pragma once
#include <cstdio>

struct InstallerErrorReport {
  int printed = 0;                // records printed (0 when the installer holds none)
  bool cancelled = false;         // a record says the user cancelled (ODBC_ERROR_USER_CANCELED)
  bool writtenBeforeCancel = false;  // ... and changes stay in the file (an Apply Now's, or unundone writes)
  // The exit status the records mean (commands.h): the lock was busy (8), a file could
  // not be read or written (7), the driver's library could not be found or loaded (9),
  // out of memory (1), the sheet was cancelled (3, 4), else refused (10).
  int status = 10;
};

// libraryOutcome: the setup library's outcome of the request (hyvRequest...) when the
// library made it, else hyvRequestNone (0), as for installer calls that do not reach it.
InstallerErrorReport printInstallerErrors(std::FILE* out, int libraryOutcome = 0);

// The exit status of one record's installer error code, as InstallerErrorReport::status.
int installerErrorStatus(unsigned long code);
// The exit status the setup library's outcome of a request means; exitRefused for an
// outcome that says no more than the records do.
int requestOutcomeStatus(int outcome);
