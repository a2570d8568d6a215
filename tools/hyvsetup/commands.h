// The commands of the hyvsetup tool, one function each, and the exit statuses they
// return. Each writes its results to stdout and its complaints (one line each, starting
// with "hyvsetup: ") to stderr.
//
// Statuses: 0 done; 1 refused or failed (the state of the system or the installer said
// no); 2 usage (what was typed cannot be used: nothing was tried); 3 the sheet was
// cancelled and nothing was written; 4 the sheet was cancelled after an Apply Now had
// written changes, which stay.
//
// The commands run on the main thread, one at a time (the installer's configuration
// mode and error list are process-wide).
#pragma once
#include "command_line.h"

enum ExitStatus : int {
  exitDone = 0,
  exitRefused = 1,
  exitUsage = 2,
  exitCancelled = 3,
  exitCancelledAfterApply = 4,
};

// add, configure, edit and remove (with --dry-run: what would be written).
int runRequest(const CommandLine& line);
// list, show, keywords.
int runList(const CommandLine& line);
int runShow(const CommandLine& line);
int runKeywords(const CommandLine& line);
// test: the connection test without a window.
int runTest(const CommandLine& line);
// register-driver, unregister-driver.
int runRegisterDriver(const CommandLine& line);
int runUnregisterDriver(const CommandLine& line);
