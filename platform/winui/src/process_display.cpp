/*
 * Runs the sheet's display as a child process and talks to it in framed messages over a socket
 * pair. start() spawns the program, waits for its hello, then sends the host window; from there
 * render() and the notification methods encode messages through send(), while nextEvent() turns
 * what comes back into input events. Incoming bytes go from receive() into reader_, and
 * takeMessage() takes whole messages out of it. The methods share lostReason_: once it is set,
 * sending, receiving and taking messages all return false. An eventfd beside the socket lets
 * wake() interrupt the wait in nextEvent().
 */
#include "process_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace winui {

namespace {

using displayprotocol::Kind;
using displayprotocol::Message;

constexpr const char* kProgramName = "hyvsetup-gui";
constexpr int kDisplayFd = 3;
constexpr int kStartTimeoutMs = 20000;  // a cold start on a loaded machine
constexpr int kSendTimeoutMs = 10000;   // a display that reads nothing for this long is stuck
constexpr int kReapTimeoutMs = 2000;

// Monotonic, so a change of the wall clock cannot stretch or cut a deadline. 2 s and 500000000 ns
// give 2500.
long long nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void closeQuietly(int fd) {
  if (fd >= 0) close(fd);
}

// Waits up to timeoutMs for the child to end; true with *status when it has.
bool reap(pid_t pid, int timeoutMs, int* status) {
  // The child is checked before the deadline, so even a timeout of 0 looks once.
  const long long deadline = nowMs() + timeoutMs;
  for (;;) {
    pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;  // not ours any more (reaped elsewhere)
    if (nowMs() >= deadline) return false;
    // The child is expected to end at once (its socket closed): poll briefly.
    struct timespec pause = {0, 2000000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

// Looks up the loaded object that contains this very function and swaps its file name:
// /opt/x/libwinui.so gives /opt/x/hyvsetup-gui. Whether that file exists is left to start().
std::string displayProgramPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&displayProgramPath), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1) + kProgramName;
}

std::unique_ptr<ProcessDisplay> ProcessDisplay::start(const std::string& program, uint64_t hostWindow,
                                                      std::string* reason) {
  struct stat st {};
  // The order counts: st is read only after stat() has filled it. The regular-file test is needed
  // because a directory can pass X_OK too.
  if (program.empty() || stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0) {
    *reason = "its desktop display program " + (program.empty() ? std::string(kProgramName) : program) +
              " is not installed (package hyvsetup-gtk)";
    return nullptr;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *reason = std::string("no socket for its desktop display: ") + std::strerror(errno);
    return nullptr;
  }
  // dup2 onto the same number would leave close-on-exec set: keep the child's end off 3.
  if (pair[1] == kDisplayFd) {
    // Asks for the lowest free descriptor from 4 up. A failure leaves -1 in pair, which the joint
    // check after eventfd() catches.
    int moved = fcntl(pair[1], F_DUPFD_CLOEXEC, kDisplayFd + 1);
    close(pair[1]);
    pair[1] = moved;
  }
  if (pair[0] == kDisplayFd) {
    int moved = fcntl(pair[0], F_DUPFD_CLOEXEC, kDisplayFd + 1);
    close(pair[0]);
    pair[0] = moved;
  }
  // Non-blocking, because nextEvent() reads it until a read fails; a blocking descriptor would
  // hang there once the counter is empty.
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (pair[0] < 0 || pair[1] < 0 || wakeFd < 0) {
    *reason = std::string("no socket for its desktop display: ") + std::strerror(errno);
    closeQuietly(pair[0]);
    closeQuietly(pair[1]);
    closeQuietly(wakeFd);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: descriptor 3 must be made from pair[1] before 0 is replaced
  // and before everything from 4 up is closed, pair[1] itself possibly included. The copy made by
  // dup2 does not carry close-on-exec, so it survives into the program.
  posix_spawn_file_actions_adddup2(&actions, pair[1], kDisplayFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nor any descriptor of the host's that it left open across exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, kDisplayFd + 1);
#endif
  // The host may block or ignore signals; the display starts with the defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and the default set stored above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(kProgramName), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The host must not keep the child's end: while a copy stayed open here, the socket would not
  // report end of file when the program exits.
  close(pair[1]);
  // posix_spawn returns the error number itself, hence strerror(spawned) and not errno. No object
  // owns the descriptors yet, so they are closed by hand.
  if (spawned != 0) {
    close(pair[0]);
    close(wakeFd);
    *reason = "its desktop display program " + program + " cannot be started: " + std::strerror(spawned);
    return nullptr;
  }
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  // From here the object owns both descriptors and the child, so each later return of nullptr
  // closes the socket and reaps the program through the destructor.
  std::unique_ptr<ProcessDisplay> display(new ProcessDisplay(pair[0], wakeFd, pid, program));

  // The program's first word: it can draw, or why not.
  Message hello;
  const long long deadline = nowMs() + kStartTimeoutMs;
  // The hello may arrive in pieces, so this alternates between taking a message and reading more.
  // Each wait gets just the time left: after 5 s, at most 15000 ms.
  while (!display->takeMessage(&hello)) {
    const long long left = deadline - nowMs();
    if (!display->lostReason_.empty()) break;
    if (left <= 0) {
      display->lose("its desktop display program " + program + " did not start within " +
                    std::to_string(kStartTimeoutMs / 1000) + " seconds");
      break;
    }
    display->receive(static_cast<int>(left));
  }
  if (display->lostReason_.empty() && hello.kind != Kind::kHello)
    display->lose("its desktop display program " + program + " did not answer as expected");
  if (display->lostReason_.empty() && hello.version != displayprotocol::kVersion)
    display->lose("its desktop display program " + program + " speaks another version (" +
                  std::to_string(hello.version) + ")");
  if (display->lostReason_.empty() && !hello.ok) display->lose("the desktop display cannot be used: " + hello.text);
  if (!display->lostReason_.empty()) {
    *reason = display->lostReason_;
    return nullptr;
  }
  Message host;
  host.kind = Kind::kHost;
  host.window = hostWindow;
  if (!display->send(host)) {
    *reason = display->lostReason_;
    return nullptr;
  }
  return display;
}

ProcessDisplay::ProcessDisplay(int socket, int wakeFd, pid_t pid, std::string program)
    : socket_(socket), wakeFd_(wakeFd), pid_(pid), program_(std::move(program)) {}

// The socket is closed before the wait, since its end is what tells the program to exit. pid_ is
// -1 if exitDescription() has already reaped the child; signalling the old number could then hit
// an unrelated process.
ProcessDisplay::~ProcessDisplay() {
  closeQuietly(socket_);  // the program sees the end of its input and exits
  closeQuietly(wakeFd_);
  if (pid_ > 0) {
    int status = 0;
    if (!reap(pid_, kReapTimeoutMs, &status)) {
      kill(pid_, SIGKILL);
      // Collects the killed child so that no zombie stays behind; a signal during the wait just
      // repeats it.
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

void ProcessDisplay::size(int* width, int* height) {
  // The model lays its windows out on a screen of cells; the program scales them. The
  // grid is the template's own 80 x 24, whatever the window's size: the window is sized
  // to its page, as a desktop dialog is (the page is never scrolled at 24 rows, and its
  // fields take the width their proportional labels need, not a wider screen's columns).
  *width = 80;
  *height = 24;
}

// Reaps the child to learn how it ended, and clears pid_ so that it is not waited for again. A
// program that closed its socket but runs on past the wait gets the last text, and pid_ stays for
// the destructor.
std::string ProcessDisplay::exitDescription() {
  std::string name = "its desktop display program " + program_;
  int status = 0;
  if (pid_ > 0 && reap(pid_, kReapTimeoutMs, &status)) {
    pid_ = -1;
    if (WIFSIGNALED(status))
      return name + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
             strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status)) return name + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return name + " closed its connection";
}

// The first reason wins, so a later failure that merely follows from it cannot hide the cause.
void ProcessDisplay::lose(const std::string& why) {
  if (lostReason_.empty()) lostReason_ = why;
}

// Sends the whole frame or marks the display lost, since a frame cut short would leave the peer
// out of step. If 60000 of 100000 bytes are taken, the next pass offers the remaining 40000. The
// deadline is set once per message and is not extended by progress.
bool ProcessDisplay::send(const Message& message) {
  if (!lostReason_.empty()) return false;
  const std::string frame = displayprotocol::encode(message);
  size_t sent = 0;
  const long long deadline = nowMs() + kSendTimeoutMs;
  while (sent < frame.size()) {
    ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long long left = deadline - nowMs();
      if (left <= 0) {
        lose("its desktop display program " + program_ + " stopped taking what the sheet shows");
        return false;
      }
      pollfd p = {socket_, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(left));
      continue;
    }
    lose(exitDescription());
    return false;
  }
  return true;
}

// True does not mean that bytes arrived: a timeout or an interrupted wait also returns true. One
// call reads at most one buffer, which may hold part of a message or several.
bool ProcessDisplay::receive(int timeoutMs) {
  if (!lostReason_.empty()) return false;
  pollfd p = {socket_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[65536];
  ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    reader_.feed(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  // Reached at end of file (n is 0) as well as on a hard error.
  lose(exitDescription());
  return false;
}

// Takes one message per call, so callers loop until it returns false. That means either no
// complete frame yet or a lost display; lostReason_ tells them apart.
bool ProcessDisplay::takeMessage(Message* message) {
  if (!lostReason_.empty()) return false;
  std::string payload;
  int got = reader_.next(&payload);
  if (got == 0) return false;
  if (got < 0 || !displayprotocol::decodePayload(displayprotocol::Side::kLibrary,
                                                 reinterpret_cast<const uint8_t*>(payload.data()),
                                                 payload.size(), message)) {
    lose("its desktop display program " + program_ + " sent what the protocol does not allow");
    return false;
  }
  return true;
}

void ProcessDisplay::render(const Scene& scene) {
  Message m;
  m.kind = Kind::kRender;
  // Incremented first, so the first scene has serial 1. The program's frame-shown messages carry a
  // serial back to frameObserver_.
  m.serial = ++serial_;
  m.scene = scene;
  // The result can be dropped: a failure stays in lostReason_, where the next nextEvent() finds
  // it.
  send(m);
}

bool ProcessDisplay::nextEvent(const ModalInfo&, InputEvent* event) {
  for (;;) {
    Message m;
    // Buffered messages come before poll(), which sees the socket but not reader_. If one read
    // brought two key presses, the second is returned by the next call without waiting; polling
    // first could leave it stuck.
    while (takeMessage(&m)) {
      if (m.kind == Kind::kInput) {
        *event = std::move(m.input);
        return true;
      }
      if (m.kind == Kind::kFrameShown && frameObserver_) frameObserver_(m.serial);
      // A second hello is a broken peer.
      if (m.kind == Kind::kHello) lose("its desktop display program " + program_ + " started over");
    }
    if (!lostReason_.empty()) return false;
    pollfd p[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = poll(p, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      lose(std::string("its desktop display cannot be waited for: ") + std::strerror(errno));
      return false;
    }
    // Several wakes merge into one redraw: after three wake() calls the first read returns 3 and
    // resets the counter, and the second fails and ends the loop. Socket data that is ready too
    // waits for the next call.
    if (p[1].revents & POLLIN) {
      uint64_t count;
      while (read(wakeFd_, &count, sizeof count) > 0) {
      }
      event->type = InputEvent::kRedraw;
      return true;
    }
    // A hang-up must go to receive() as well, which records why; ignored, it would make poll()
    // return at once again and again.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!receive(0)) return false;
    }
  }
}

bool ProcessDisplay::cancelRequested() {
  // What arrived while the program was busy: an Esc asks to stop; other input is dropped,
  // as the window cannot take it until the command has ended.
  bool escape = false;
  while (receive(0)) {
    Message m;
    bool any = false;
    while (takeMessage(&m)) {
      any = true;
      if (m.kind == Kind::kInput && m.input.type == InputEvent::kKey && m.input.key == kKeyEscape) escape = true;
      if (m.kind == Kind::kFrameShown && frameObserver_) frameObserver_(m.serial);
    }
    // receive(0) returns true even when nothing came, so it cannot end the loop by itself. With no
    // whole message taken, go on only if more bytes are waiting; the start of an unfinished frame
    // stays in reader_.
    if (!any) {
      pollfd p = {socket_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
    }
  }
  return escape;
}

void ProcessDisplay::modalStarted(const ModalInfo& info) {
  Message m;
  m.kind = Kind::kModalStarted;
  m.modal = info;
  send(m);
}

void ProcessDisplay::modalEnded(const ModalInfo& info, INT_PTR result) {
  Message m;
  m.kind = Kind::kModalEnded;
  m.modal = info;
  m.result = result;
  send(m);
}

void ProcessDisplay::statusShown(HWND window, const std::string& text) {
  Message m;
  m.kind = Kind::kStatus;
  // The handle crosses as a plain number, in the same field that carries the host's window in
  // start().
  m.window = reinterpret_cast<uintptr_t>(window);
  m.text = text;
  send(m);
}

void ProcessDisplay::beep() {
  Message m;
  m.kind = Kind::kBeep;
  send(m);
}

void ProcessDisplay::wake() {
  uint64_t one = 1;
  // Touches nothing but the eventfd, so no lock is needed. The result can be ignored: a write
  // refused because the counter is full means the descriptor is already readable, and the loop
  // wakes anyway.
  ssize_t ignored = write(wakeFd_, &one, sizeof one);
  (void)ignored;
}

}  // namespace winui
