// A check's work in a child process, so that a library that crashes, hangs or writes to
// the terminal while it loads or connects cannot take the tool with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "doctor.h"

namespace {

long millisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

}  // namespace

int runInChild(const std::function<int(int fd)>& work, long limitSeconds, std::string* output, bool* timedOut) {
  *timedOut = false;
  output->clear();
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (child == 0) {
    close(pipeFds[0]);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    _exit(work(pipeFds[1]));
  }
  close(pipeFds[1]);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const long limit = limitSeconds * 1000;
  for (;;) {
    const long left = limit - millisecondsSince(start);
    if (left <= 0) {
      *timedOut = true;
      break;
    }
    pollfd watch{pipeFds[0], POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child has closed its end: it is ending
    if (output->size() < (1u << 20)) output->append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  if (*timedOut) kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (*timedOut || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
