// The file-system table over the POSIX calls.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/file_system.h"

namespace {

// Implements the file-system table with direct system calls; each function ignores the state
// argument and returns 0 or an errno value. Reads and writes take an offset: a negative one uses
// and moves the descriptor's own position, any other leaves that position alone. Open, read, write
// and truncate start again after a signal, so callers do not see EINTR from them.
int posixOpen(void*, const char* path, int flags, mode_t mode, int* fd) {
  do {
    *fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (*fd < 0 && errno == EINTR);
  return *fd < 0 ? errno : 0;
}

int posixClose(void*, int fd) {
  // A close interrupted by a signal has released the descriptor all the same (Linux):
  // it is not repeated.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int posixRead(void*, int fd, void* buffer, size_t count, long long offset, size_t* done) {
  *done = 0;
  for (;;) {
    // A short read is a success: done may be less than count, and 0 for a nonzero count means end
    // of file.
    ssize_t got = offset < 0 ? ::read(fd, buffer, count) : ::pread(fd, buffer, count, static_cast<off_t>(offset));
    if (got >= 0) {
      *done = static_cast<size_t>(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// Repeats short writes until count bytes are out. If 4 of 10 bytes go out at offset 100, the next
// call writes 6 at 104. On an error, done still tells how many bytes went out before it.
int posixWrite(void*, int fd, const void* bytes, size_t count, long long offset, size_t* done) {
  *done = 0;
  const char* from = static_cast<const char*>(bytes);
  while (*done < count) {
    ssize_t put = offset < 0 ? ::write(fd, from + *done, count - *done)
                             : ::pwrite(fd, from + *done, count - *done, static_cast<off_t>(offset) + static_cast<off_t>(*done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without progress the loop would not end, so this becomes an error.
    if (put == 0) return EIO;
    *done += static_cast<size_t>(put);
  }
  return 0;
}

int posixSync(void*, int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int posixTruncate(void*, int fd, long long size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

int posixSyncDirectory(void*, const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // The result is taken before close, which may overwrite errno.
  int why = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return why;
}

int posixRename(void*, const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : errno; }

int posixExchange(void*, const char* first, const char* second) {
  // Swaps the two names in one atomic step; both must exist.
  return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int posixUnlink(void*, const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int posixStatus(void*, int fd, const char* path, bool follow, struct stat* out) {
  // A null path selects the descriptor; otherwise follow decides whether a final symbolic link is
  // resolved or described itself.
  int rc = path == nullptr ? ::fstat(fd, out) : follow ? ::stat(path, out) : ::lstat(path, out);
  return rc == 0 ? 0 : errno;
}

int posixLock(void*, int fd, int operation) {
  while (::flock(fd, operation) != 0)
    if (errno != EINTR || (operation & LOCK_NB)) return errno;
  return 0;
}

constexpr OsFileSystem kPosix = {nullptr,        posixOpen,          posixClose,  posixRead,   posixWrite, posixSync,
                                 posixTruncate,  posixSyncDirectory, posixRename, posixUnlink, posixStatus, posixLock,
                                 posixExchange};

}  // namespace

const OsFileSystem* osPosixFileSystem() { return &kPosix; }
