/*
 * Runs ODBC calls in a separate program, so that a driver that hangs can be killed without harm to
 * this process. Starting a session spawns the program on one end of a socket pair and tells it
 * which driver manager to load. The functions of the remote table then turn each ODBC call into
 * one request, wait for its answer and read the return code and any results from the same wire.
 * They find the session through file-level variables, so a start must come before any call and
 * only one session can be current. A lost or stopped helper marks the session broken: later calls
 * fail without touching the socket, and the diagnostics call explains the end once.
 */
#include "driver/test_connect_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <cstring>

#include "common/setup_globals.h"
#include "driver/test_connect_wire.h"
#include "winui/windows.h"

extern char** environ;

#ifndef HYV_HELPER_INSTALL_DIR
#error "HYV_HELPER_INSTALL_DIR must name the installation's module directory"
#endif

using testconnectwire::Wire;

namespace {

constexpr const char* kHelperName = "hyvsetup-connect";
constexpr const char* kHelperEnded = "The connection test's helper program ended without an answer";

// The session the table's functions talk to (one test at a time, on the sheet's thread).
int sessionFd = -1;
// A copy for stopHelper only; the TestConnectHelper object keeps its own and reaps the process.
pid_t sessionPid = -1;
// Stays set until the next successful start, because after a failed exchange the stream may stand
// in the middle of an answer.
bool sessionBroken = false;
bool brokenReported = false;
// How a wait for an answer may end early: the user's Esc (cancelRequested), or a
// deadline after which a helper that has not answered is ended.
bool (*cancelRequested)() = nullptr;
unsigned long answerDeadlineSeconds = 0;  // 0: none
TestConnectHelper::Ending sessionEnding = TestConnectHelper::Ending::none;

// Also the longest pause between two looks at cancelRequested, so Esc takes effect within about
// this time.
constexpr int kPollMilliseconds = 50;

// Ends the helper at once: its driver may be stuck in a call that nothing else ends.
void stopHelper(TestConnectHelper::Ending why) {
  // The process is only killed here; end() reaps it later, and until then its pid cannot pass to
  // another process.
  sessionEnding = why;
  sessionBroken = true;
  if (sessionPid > 0) kill(sessionPid, SIGKILL);
}

// Waits until the helper's answer can be read; false after the helper was ended (the
// user pressed Esc, or the deadline passed).
bool awaitAnswer() {
  // Time is counted for each request, not for the whole test: with a login timeout of 20 the
  // caller sets 35 seconds, and every call may take that long. The steady clock ignores changes of
  // the system time.
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fd{sessionFd, POLLIN, 0};
    int n = poll(&fd, 1, kPollMilliseconds);
    if (n > 0) return true;  // an answer, or the end of the helper: the read tells
    // Other poll errors are left to the read that follows. An interrupted poll goes on to the
    // checks below, so signals cannot put off Esc or the deadline.
    if (n < 0 && errno != EINTR) return true;
    // Asked before the deadline, so when both are due the test counts as ended by the user and
    // nothing is reported.
    if (cancelRequested && cancelRequested()) {
      stopHelper(TestConnectHelper::Ending::byUser);
      return false;
    }
    if (answerDeadlineSeconds > 0 &&
        std::chrono::steady_clock::now() - started > std::chrono::seconds(answerDeadlineSeconds)) {
      stopHelper(TestConnectHelper::Ending::byDeadline);
      return false;
    }
  }
}

// Handles belong to the helper's process; here they are opaque numbers that are passed back and
// never dereferenced.
uint64_t handleValue(SQLHANDLE handle) { return reinterpret_cast<uint64_t>(handle); }
SQLHANDLE handleFrom(uint64_t value) { return reinterpret_cast<SQLHANDLE>(value); }

// Sends the request that the caller put on wire and reads the return code.
SQLRETURN finish(Wire& wire) {
  // A request that could not be sent is not waited for, since no answer would come.
  if (!wire.ok() || !awaitAnswer()) {
    sessionBroken = true;
    return SQL_ERROR;
  }
  // The return code comes first in every answer; callers with more results read them from the same
  // wire afterwards, in the order they are sent.
  SQLRETURN rc = wire.getI16();
  if (wire.ok()) return rc;
  sessionBroken = true;
  return SQL_ERROR;
}

bool usable() { return sessionFd >= 0 && !sessionBroken; }

SQLRETURN remoteAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  // Cleared first, so that after a failure testTerm sees a null handle and does not try to free
  // it.
  if (output) *output = SQL_NULL_HANDLE;
  if (!usable()) return SQL_ERROR;
  Wire wire(sessionFd);
  wire.putU8(testconnectwire::opAllocHandle);
  wire.putI16(type);
  wire.putU64(handleValue(input));
  SQLRETURN rc = finish(wire);
  // Read even when rc is an error, because the handle is part of every answer to this request.
  uint64_t made = wire.getU64();
  if (!wire.ok()) {
    sessionBroken = true;
    return SQL_ERROR;
  }
  if (output) *output = handleFrom(made);
  return rc;
}

// Sets an integer attribute of an environment or a connection in the helper.
SQLRETURN remoteSetIntegerAttr(uint8_t op, SQLHANDLE handle, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER length) {
  if (!usable()) return SQL_ERROR;
  Wire wire(sessionFd);
  wire.putU8(op);
  wire.putU64(handleValue(handle));
  wire.putI32(attribute);
  // The pointer itself is the number: SQL_OV_ODBC3 travels as 3. A pointer to text would be an
  // address without meaning in the helper.
  wire.putU64(reinterpret_cast<uint64_t>(value));  // integer attributes only
  wire.putI32(length);
  return finish(wire);
}

SQLRETURN remoteSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  return remoteSetIntegerAttr(testconnectwire::opSetEnvAttr, env, attribute, value, length);
}

// The window and the completed-string outputs are ignored; the test passes null for them and never
// prompts while a table is in use.
SQLRETURN remoteDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR*, SQLSMALLINT,
                              SQLSMALLINT*, SQLUSMALLINT completion) {
  if (!usable()) return SQL_ERROR;
  const char* text = reinterpret_cast<const char*>(in);
  // SQL_NTS means the size is measured here, as for a string of 40000 characters, which does not
  // fit the 16-bit argument. Any other negative length sends no text.
  size_t size = text ? (inLength == SQL_NTS ? std::strlen(text) : static_cast<size_t>(inLength < 0 ? 0 : inLength))
                     : 0;
  Wire wire(sessionFd);
  wire.putU8(testconnectwire::opDriverConnect);
  wire.putU64(handleValue(dbc));
  wire.putU16(completion);
  wire.putI16(inLength);
  wire.putText(text ? text : "", size);
  return finish(wire);
}

SQLRETURN remoteSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  return remoteSetIntegerAttr(testconnectwire::opSetConnectAttr, dbc, attribute, value, length);
}

SQLRETURN remoteDisconnect(SQLHDBC dbc) {
  if (!usable()) return SQL_ERROR;
  Wire wire(sessionFd);
  wire.putU8(testconnectwire::opDisconnect);
  wire.putU64(handleValue(dbc));
  return finish(wire);
}

// On a broken session this fails, and testTerm then calls testError, which stays silent if the one
// diagnostic was already given.
SQLRETURN remoteFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (!usable()) return SQL_ERROR;
  Wire wire(sessionFd);
  wire.putU8(testconnectwire::opFreeHandle);
  wire.putI16(type);
  wire.putU64(handleValue(handle));
  return finish(wire);
}

// Reports the full length even when the text is cut: 300 characters into a buffer of 256 leave 255
// and the terminator, with a length of 300.
void copyMessage(SQLCHAR* message, SQLSMALLINT messageMax, SQLSMALLINT* messageLength, const std::string& text) {
  if (messageLength) *messageLength = static_cast<SQLSMALLINT>(text.size());
  if (!message || messageMax <= 0) return;
  size_t keep = text.size() < static_cast<size_t>(messageMax) ? text.size() : static_cast<size_t>(messageMax) - 1;
  std::memcpy(message, text.data(), keep);
  message[keep] = '\0';
}

SQLRETURN remoteGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                           SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT messageMax,
                           SQLSMALLINT* messageLength) {
  if (!usable()) {
    // The helper's end is the one diagnostic there is; it is told once. A test the
    // user ended has nothing to tell.
    if (sessionFd < 0 || brokenReported || record != 1 || sessionEnding == TestConnectHelper::Ending::byUser)
      return SQL_NO_DATA;
    brokenReported = true;
    // Six bytes include the terminator. This is the timeout state; the line after the text
    // replaces it when the helper ended for another reason.
    if (state) std::memcpy(state, "HYT00", 6);
    if (native) *native = 0;
    const std::string text =
        sessionEnding == TestConnectHelper::Ending::byDeadline
            ? "The connection test did not end within " + std::to_string(answerDeadlineSeconds) +
                  " seconds (the driver did not keep its login timeout); it was stopped"
            : std::string(kHelperEnded);
    if (state && sessionEnding != TestConnectHelper::Ending::byDeadline) std::memcpy(state, "HY000", 6);
    copyMessage(message, messageMax, messageLength, text);
    return SQL_SUCCESS;
  }
  Wire wire(sessionFd);
  wire.putU8(testconnectwire::opGetDiagRec);
  wire.putI16(type);
  wire.putU64(handleValue(handle));
  wire.putI16(record);
  wire.putI16(messageMax);
  // The fields below are read whatever rc says, SQL_NO_DATA included, so that the next request
  // starts at a clean place in the stream.
  SQLRETURN rc = finish(wire);
  char gotState[6];
  wire.getBytes(gotState, sizeof(gotState));
  SQLINTEGER gotNative = wire.getI32();
  SQLSMALLINT gotLength = wire.getI16();
  std::string text = wire.getText(testconnectwire::kMaxText);
  if (!wire.ok()) {
    sessionBroken = true;
    // Goes one level deep at most: sessionBroken is now set, so the second call takes the branch
    // above and tells of the helper's end.
    return remoteGetDiagRec(type, handle, record, state, native, message, messageMax, messageLength);
  }
  if (state) {
    std::memcpy(state, gotState, sizeof(gotState));
    state[5] = '\0';
  }
  if (native) *native = gotNative;
  // No length is taken from the copied text; the caller gets the one the helper sent.
  copyMessage(message, messageMax, nullptr, text);
  if (messageLength) *messageLength = gotLength;
  return rc;
}

// Filled by position, so the order must follow the members of DriverManagerApi.
constexpr DriverManagerApi kRemoteTable = {remoteAllocHandle, remoteSetEnvAttr, remoteDriverConnect,
                                           remoteDisconnect,  remoteFreeHandle, remoteGetDiagRec,
                                           remoteSetConnectAttr};

bool executable(const std::string& path) {
  struct stat st {};
  // The file type is checked too, because access also grants X_OK for a directory that may be
  // searched.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool testConnectHelperPath(char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  char modulePath[PATH_MAX];
  DWORD length = GetModuleFileNameA(moduleHandle, modulePath, sizeof(modulePath));
  std::string candidates[2];
  // A length equal to the buffer size means the path was cut. A module at /a/lib/m.so gives
  // /a/lib/hyvsetup-connect, which is tried before the installation directory.
  if (length > 0 && length < sizeof(modulePath) && modulePath[0] == '/') {
    std::string path(modulePath, length);
    candidates[0] = path.substr(0, path.rfind('/') + 1) + kHelperName;
  }
  candidates[1] = std::string(HYV_HELPER_INSTALL_DIR) + "/" + kHelperName;
  for (const std::string& candidate : candidates) {
    // A path that leaves no room for the terminator is skipped, never shortened.
    if (candidate.empty() || !executable(candidate) || candidate.size() >= size) continue;
    std::memcpy(out, candidate.c_str(), candidate.size() + 1);
    return true;
  }
  return false;
}

bool TestConnectHelper::start(const char* program, const char* managerFile, std::string* error) {
  end();
  int pair[2];
  // Close-on-exec keeps both original descriptors out of the helper; the duplicates made below
  // lack the flag and survive. If the helper held this side's end, it would never see its input
  // close.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *error = std::string("no socket for the connection test's helper: ") + std::strerror(errno);
    return false;
  }
  // The helper's end becomes its standard input and output; nothing else is passed on.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without this close, the helper's death would not show here as the end of the stream.
  close(pair[1]);
  if (spawned != 0) {
    close(pair[0]);
    *error = std::string("the connection test's helper ") + program + " cannot be started: " + std::strerror(spawned);
    return false;
  }
  // Stored before the handshake, so that end() can close and reap after a failure below.
  fd_ = pair[0];
  pid_ = pid;
  Wire wire(fd_);
  wire.putU32(testconnectwire::kMagic);
  wire.putText(managerFile, std::strlen(managerFile));
  uint8_t loaded = wire.getU8();
  std::string reason = wire.getText(testconnectwire::kMaxText);
  if (!wire.ok()) {
    *error = std::string("the connection test's helper ") + program + " ended without an answer";
    end();
    return false;
  }
  if (!loaded) {
    *error = "The ODBC driver manager could not be loaded: " + reason;
    end();
    return false;
  }
  // The session is published only after the handshake succeeded; until then the table's functions
  // refuse to work.
  sessionFd = fd_;
  sessionPid = pid_;
  sessionBroken = false;
  brokenReported = false;
  sessionEnding = Ending::none;
  return true;
}

// Call after start, whose opening end() clears the limits of an earlier session. A null cancel or
// a zero deadline turns that check off.
void TestConnectHelper::setWaitLimits(bool (*cancel)(), unsigned long deadlineSeconds) {
  cancelRequested = cancel;
  answerDeadlineSeconds = deadlineSeconds;
}

// Still valid after end(), which leaves the value alone; the next successful start resets it.
TestConnectHelper::Ending TestConnectHelper::ending() const { return sessionEnding; }

const DriverManagerApi& TestConnectHelper::table() const { return kRemoteTable; }

void TestConnectHelper::end() {
  if (fd_ >= 0) {
    // Clears the shared state only when it is this object's session, and before the descriptor is
    // closed, so no call can use a stale number.
    if (sessionFd == fd_) {
      sessionFd = -1;
      sessionPid = -1;
      cancelRequested = nullptr;
      answerDeadlineSeconds = 0;
    }
    close(fd_);  // the helper sees the end of its input and exits
    fd_ = -1;
  }
  if (pid_ > 0) {
    // A helper stuck in a driver gets two seconds, then is ended (at once when it was
    // stopped already).
    int status = 0;
    for (int tries = 0; tries < 2000; ++tries) {
      pid_t done = waitpid(pid_, &status, WNOHANG);
      // Zero means still running; an error such as no such child counts as gone.
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = -1;
        return;
      }
      usleep(1000);
    }
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

// In connectWithHelperIfNeeded the helper is declared before ActiveTable, so the previous table is
// back in place before this runs.
TestConnectHelper::~TestConnectHelper() { end(); }
