// The commands of the hyvsetup tool, one function each, and the exit statuses they
// return. Each writes its results to stdout and its complaints (one line each, starting
// with "hyvsetup: ") to stderr.
//
// Statuses (stable: scripts rely on them; README and the manual page list them):
//   0 done (also "unchanged": nothing needed writing)
//   1 failed otherwise (the connection test failed, out of memory)
//   2 usage: what was typed cannot be used; nothing was tried
//   3 the sheet was cancelled and nothing was written
//   4 the sheet was cancelled after an Apply Now had written changes, which stay
//   5 the data source does not exist (the message names the other scope when it is there)
//   6 the data source exists already
//   7 a file cannot be read or written (the profile, a desired-state file, standard output)
//   8 another program holds the profile's lock: worth a retry
//   9 the driver is unknown, or one of its libraries is missing or not this library
//  10 the setup library or the installer refused the request
//
// The commands run on the main thread, one at a time (the installer's configuration
// mode and error list are process-wide).
#pragma once
#include "command_line.h"

enum ExitStatus : int {
  exitDone = 0,
  exitFailed = 1,
  exitUsage = 2,
  exitCancelled = 3,
  exitCancelledAfterApply = 4,
  exitNotFound = 5,
  exitExists = 6,
  exitFileError = 7,
  exitLockBusy = 8,
  exitDriverProblem = 9,
  exitRefused = 10,
};

// add, configure, edit and remove (with --dry-run: what would be written).
int runRequest(const CommandLine& line);
// list, show, keywords.
int runList(const CommandLine& line);
int runShow(const CommandLine& line);
int runKeywords(const CommandLine& line);
// test: the connection test without a window.
int runTest(const CommandLine& line);
// register-driver, unregister-driver, drivers.
int runRegisterDriver(const CommandLine& line);
int runUnregisterDriver(const CommandLine& line);
int runDrivers(const CommandLine& line);
// apply: a desired state from a file; export: the data sources in that format.
int runApply(const CommandLine& line);
int runExport(const CommandLine& line);
