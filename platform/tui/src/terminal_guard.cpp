#include "terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tui {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kEndingCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// Everything the handlers read is set before they are installed, or is atomic.
int terminalFd = -1;
termios shellModes{};
char resetBytes[512];
size_t resetLength = 0;
std::atomic<bool> active{false};
std::atomic<int> wakeFd{-1};
std::atomic<bool> resized{false};
std::atomic<bool> resumeNeeded{false};

struct Saved {
  struct sigaction previous {};
  std::atomic<bool> installed{false};
};
Saved endingSaved[kEndingCount];
Saved stopSaved;
Saved winchSaved;

void writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void wakeDisplay() {
  int fd = wakeFd.load();
  if (fd < 0) return;
  char byte = 's';
  ssize_t n = write(fd, &byte, 1);
  (void)n;  // a full pipe already wakes the display
}

void restoreIfActive() {
  if (!active.exchange(false)) return;
  // Never block here (a terminal stopped with Ctrl-S, say): the modes matter more than
  // the bytes. The flag belongs to the display's own open of /dev/tty.
  const int flags = fcntl(terminalFd, F_GETFL);
  if (flags >= 0) fcntl(terminalFd, F_SETFL, flags | O_NONBLOCK);
  writeAll(terminalFd, resetBytes, resetLength);
  if (flags >= 0) fcntl(terminalFd, F_SETFL, flags);
  tcsetattr(terminalFd, TCSANOW, &shellModes);
}

void onEndingSignal(int sig) {
  const int savedErrno = errno;
  restoreIfActive();
  for (size_t i = 0; i < kEndingCount; ++i) {
    if (kEndingSignals[i] != sig) continue;
    sigaction(sig, &endingSaved[i].previous, nullptr);
    endingSaved[i].installed.store(false);
  }
  // Delivered again when this handler returns: the program ends as it would have, or
  // the host's own handler runs and the display takes the terminal back afterwards.
  resumeNeeded.store(true);
  wakeDisplay();
  raise(sig);
  errno = savedErrno;
}

void onStop(int) {
  const int savedErrno = errno;
  restoreIfActive();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, &old);  // the process stops here until continued
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  resumeNeeded.store(true);
  wakeDisplay();
  errno = savedErrno;
}

void onWinch(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  resized.store(true);
  wakeDisplay();
  const struct sigaction& prev = winchSaved.previous;
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    prev.sa_handler(sig);
  }
  errno = savedErrno;
}

// Installs handler for sig unless the process ignores it (or, with onlyOverDefault,
// unless it has any action of its own).
void install(int sig, Saved& saved, void (*handler)(int), void (*infoHandler)(int, siginfo_t*, void*),
             bool onlyOverDefault) {
  if (saved.installed.load()) return;
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) != 0) return;
  if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) return;
  if (onlyOverDefault && (current.sa_flags & SA_SIGINFO || current.sa_handler != SIG_DFL)) return;
  struct sigaction ours {};
  sigemptyset(&ours.sa_mask);
  if (infoHandler) {
    ours.sa_sigaction = infoHandler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
  } else {
    ours.sa_handler = handler;
    ours.sa_flags = SA_RESTART;
  }
  saved.previous = current;
  if (sigaction(sig, &ours, nullptr) == 0) saved.installed.store(true);
}

void uninstall(int sig, Saved& saved) {
  if (!saved.installed.exchange(false)) return;
  sigaction(sig, &saved.previous, nullptr);
}

void restoreAtExit() { restoreIfActive(); }

}  // namespace

void guardPrepare(int fd, const termios& modes, const std::string& bytes) {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(restoreAtExit); });
  terminalFd = fd;
  shellModes = modes;
  resetLength = std::min(bytes.size(), sizeof(resetBytes));
  std::memcpy(resetBytes, bytes.data(), resetLength);
}

void guardSetActive(bool isActive) { active.store(isActive); }

void guardInstallHandlers(int fd) {
  wakeFd.store(fd);
  for (size_t i = 0; i < kEndingCount; ++i) install(kEndingSignals[i], endingSaved[i], onEndingSignal, nullptr, false);
  // A host that handles Ctrl-Z itself keeps doing so.
  install(SIGTSTP, stopSaved, onStop, nullptr, true);
  install(SIGWINCH, winchSaved, nullptr, onWinch, false);
}

void guardRemoveHandlers() {
  for (size_t i = 0; i < kEndingCount; ++i) uninstall(kEndingSignals[i], endingSaved[i]);
  uninstall(SIGTSTP, stopSaved);
  uninstall(SIGWINCH, winchSaved);
}

void guardRestoreNow() { restoreIfActive(); }

bool guardTakeResized() { return resized.exchange(false); }
bool guardTakeResumeNeeded() { return resumeNeeded.exchange(false); }

}  // namespace tui
