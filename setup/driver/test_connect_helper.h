// The connection test's helper process, seen from the library: one session runs the
// driver-manager calls of one test in a fresh hyvsetup-connect process.
//
// It is used while the installer holds its configuration lock across ConfigDSN (unixODBC
// 2.3.13+): a driver that reads the profile while connecting goes through the installer
// and would deadlock inside the lock, and a bare fork would inherit the held lock. The
// helper is spawned and exec'd, so it starts with no lock held; the connection string goes
// to it over the session's socket, never on its command line; the diagnostics come back
// through the same calls, so they are shown exactly as in-process ones.
//
// The helper lies beside the setup library, else in the installation's module
// directory. One session at a time per process, on the sheet's thread.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "kqutl16/driver_manager.h"

class TestConnectHelper {
 public:
  TestConnectHelper() = default;
  ~TestConnectHelper();  // ends the session and waits for the helper
  TestConnectHelper(const TestConnectHelper&) = delete;
  TestConnectHelper& operator=(const TestConnectHelper&) = delete;

  // Starts program and has it load the driver manager managerFile. False, with the reason
  // in *error, when the program cannot be started or the driver manager not loaded there.
  bool start(const char* program, const char* managerFile, std::string* error);

  // A driver-manager table whose calls go to this session. After the helper ended
  // unexpectedly, every call fails and the diagnostics say so once.
  const DriverManagerApi& table() const;

  // While the session waits for an answer it looks every 50 ms whether cancel() asks to
  // end the test (the user's Esc), and ends a helper that has not answered within
  // deadlineSeconds (0: no deadline): a driver stuck in a call is ended with its
  // process. Both last until the session ends.
  void setWaitLimits(bool (*cancel)(), unsigned long deadlineSeconds);
  enum class Ending { none, byUser, byDeadline };
  // Why the helper was ended before it answered, if it was.
  Ending ending() const;

  void end();

  // The helper's process id while a session runs, else -1.
  pid_t pid() const { return pid_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
};

// The helper program's path: "hyvsetup-connect" beside the setup library, else in the
// installation's module directory. False when neither exists.
bool testConnectHelperPath(char* out, size_t size);
