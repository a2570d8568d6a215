#include "profile_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kqutl16/profile_store.h"
#include "profile_error.h"

const char profileLockBusyText[] = "another program is changing it";

namespace kqutl16 {

namespace {

constexpr long kDefaultWaitMilliseconds = 10000;
#ifdef HYV_TEST_HOOKS
std::atomic<long> waitSetting{-1};
#endif

long elapsedSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

void sleepMilliseconds(long ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// The blocking wait for a held lock runs on a short-lived thread that sits in
// flock(LOCK_EX) until the holder lets go; the caller joins it with the deadline and
// cancels it when the deadline passes. No signal disposition, timer or signal of the
// host program is touched (a timer signal would have to replace a process-wide handler
// that the host's other threads may rely on at that moment): the thread blocks every
// signal, and cancelling uses the C library's own cancellation signal. flock is not a
// cancellation point, so the thread allows asynchronous cancellation just around the
// system call, where there is no state of ours to undo.
struct LockWaiter {
  const OsFileSystem* fs;
  int fd;
  int result;  // 0 when locked, else the errno
};

extern "C" void* waitForLock(void* argument) {
  auto* waiter = static_cast<LockWaiter*>(argument);
  int previous = 0;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
  const int why = waiter->fs->lock(waiter->fs->state, waiter->fd, LOCK_EX);
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &previous);
  waiter->result = why;
  return nullptr;
}

// One attempt without waiting: 0 when locked, else the errno (EWOULDBLOCK when held).
int tryLock(const OsFileSystem* fs, int fd) { return fs->lock(fs->state, fd, LOCK_EX | LOCK_NB); }

// Polls for the lock until the deadline: only where no thread can be started.
int pollForLock(const OsFileSystem* fs, int fd, const timespec& start, long waitMilliseconds) {
  for (long pause = 1;; pause = pause < 20 ? pause * 2 : pause) {
    const int why = tryLock(fs, fd);
    if (why == 0) return 0;
    if (why != EWOULDBLOCK && why != EINTR) return why;
    if (elapsedSince(start) >= waitMilliseconds) return EWOULDBLOCK;
    sleepMilliseconds(pause);
  }
}

// Takes flock(LOCK_EX) on fd, waiting until start + waitMilliseconds at most. 0 when
// locked, EWOULDBLOCK when the wait ran out, else the errno.
int lockWithin(const OsFileSystem* fs, int fd, const timespec& start, long waitMilliseconds) {
  const int first = tryLock(fs, fd);
  if (first == 0) return 0;
  if (first != EWOULDBLOCK && first != EINTR) return first;
  long left = waitMilliseconds - elapsedSince(start);
  if (left <= 0) return EWOULDBLOCK;
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += left / 1000;
  deadline.tv_nsec += (left % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  LockWaiter waiter{fs, fd, EWOULDBLOCK};
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);  // the new thread inherits the full mask
  pthread_t thread;
  const int started = pthread_create(&thread, nullptr, waitForLock, &waiter);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (started != 0) return pollForLock(fs, fd, start, waitMilliseconds);
  if (pthread_clockjoin_np(thread, nullptr, CLOCK_MONOTONIC, &deadline) == 0) return waiter.result;
  pthread_cancel(thread);
  pthread_join(thread, nullptr);
  // The lock may have come between the deadline and the cancel: it is ours then (the
  // thread locked this same open file).
  return tryLock(fs, fd) == 0 ? 0 : EWOULDBLOCK;
}

// The lock file's permissions: those of the guarded file without the read bits of the
// classes that cannot write it; the owner keeps read and write.
mode_t lockMode(const struct stat* guarded) {
  if (!guarded) return 0600;
  mode_t mode = guarded->st_mode & 0666;
  if (!(mode & S_IWGRP)) mode &= ~S_IRGRP;
  if (!(mode & S_IWOTH)) mode &= ~S_IROTH;
  return mode | S_IRUSR | S_IWUSR;
}

// The same rule for a POSIX ACL on the guarded file, which can grant users and groups
// besides the owner write access: the lock file's ACL gives read and write to each entry
// that may write the profile and nothing to one that may only read it; a profile without
// an ACL leaves the lock file without one (the kernel's format: a version word, then tag,
// permissions and id per entry).
void followAclOfGuarded(const char* realPath, int fd) {
  constexpr size_t kMaxEntries = 64;
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct {
    uint32_t version;
    Entry entries[kMaxEntries];
  } acl;
  ssize_t size = getxattr(realPath, "system.posix_acl_access", &acl, sizeof(acl));
  if (size < 0 && errno == ENODATA) {
    (void)fremovexattr(fd, "system.posix_acl_access");
    return;
  }
  if (size < static_cast<ssize_t>(sizeof(acl.version)) || acl.version != 2 ||
      (static_cast<size_t>(size) - sizeof(acl.version)) % sizeof(Entry) != 0)
    return;  // no ACLs here, or a format this code does not know: the mode bits stand
  const size_t count = (static_cast<size_t>(size) - sizeof(acl.version)) / sizeof(Entry);
  constexpr uint16_t kOwnerEntry = 0x01;  // the owner keeps read and write, as in the mode
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = acl.entries[i];
    entry.perm = entry.tag == kOwnerEntry || (entry.perm & 2) ? 6 : 0;
  }
  (void)fsetxattr(fd, "system.posix_acl_access", &acl, static_cast<size_t>(size), 0);
}

void fail(ProfileStoreError* error, const char* realPath, const char* lockPath, const char* why) {
  kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot lock %s: its lock file %s %s", realPath,
                lockPath, why);
  error->failure = profileFailureLockUnavailable;
}

// Opens (creating when needed) the lock file. -1 with error filled in.
int openLockFile(const OsFileSystem* fs, const char* realPath, const char* lockPath, ProfileStoreError* error) {
  struct stat guarded;
  bool haveGuarded = fs->status(fs->state, -1, realPath, true, &guarded) == 0;
  mode_t mode = lockMode(haveGuarded ? &guarded : nullptr);
  int fd = -1;
  int why = fs->open(fs->state, lockPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, &fd);
  if (why != 0) fd = -1;
  const bool created = fd >= 0;
  if (created) {
    // The profile's owner (root may give it) or at least its group (a member may), so
    // that every writer of the profile can take the lock; the umask must not take bits
    // away from those who may write the profile.
    if (haveGuarded && fchown(fd, guarded.st_uid, guarded.st_gid) != 0)
      (void)fchown(fd, static_cast<uid_t>(-1), guarded.st_gid);
    (void)fchmod(fd, mode);
  } else if (why == EEXIST) {
    why = fs->open(fs->state, lockPath, O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0, &fd);
    if (why != 0) fd = -1;
  }
  if (fd < 0) {
    char reason[200];
    if (why == ELOOP) {
      std::snprintf(reason, sizeof(reason), "is a symbolic link");
    } else if (why == EISDIR) {
      std::snprintf(reason, sizeof(reason), "is a directory");
    } else {
      std::snprintf(reason, sizeof(reason), "cannot be opened for writing (%s)", std::strerror(why));
    }
    fail(error, realPath, lockPath, reason);
    return -1;
  }
  struct stat lock;
  if (fs->status(fs->state, fd, nullptr, true, &lock) != 0 || !S_ISREG(lock.st_mode)) {
    fs->close(fs->state, fd);
    fail(error, realPath, lockPath, "is not a regular file");
    return -1;
  }
  // A lock file follows the profile's ACL, and one that lets readers of the profile
  // hold it is corrected, only when it is the lock file's own: made by this request, or
  // owned by the profile's owner or root and not linked anywhere else (a lock file that
  // another user hard-linked to a file of hers must not have that file's rights changed).
  const bool ours = lock.st_nlink == 1 && (lock.st_uid == geteuid() || geteuid() == 0) &&
                    (created || (haveGuarded && (lock.st_uid == guarded.st_uid || lock.st_uid == 0)));
  if (haveGuarded && ours) {
    followAclOfGuarded(realPath, fd);
    if (fs->status(fs->state, fd, nullptr, true, &lock) != 0) lock.st_mode = 0;
  }
  // Its own lock file also gets the profile's group, and the group's read and write
  // where the group may write the profile (one made before without them would keep
  // the group's writers out).
  if (haveGuarded && ours && lock.st_gid != guarded.st_gid) (void)fchown(fd, static_cast<uid_t>(-1), guarded.st_gid);
  mode_t current = lock.st_mode & 0777;
  mode_t wanted = (current & mode) | (haveGuarded && (mode & S_IWGRP) ? (S_IRGRP | S_IWGRP) : 0);
  if (ours && wanted != current) (void)fchmod(fd, wanted);
  return fd;
}

// True when the descriptor still is the file at lockPath (nobody replaced it).
bool stillAtPath(const OsFileSystem* fs, int fd, const char* lockPath) {
  struct stat opened, named;
  return fs->status(fs->state, fd, nullptr, true, &opened) == 0 &&
         fs->status(fs->state, -1, lockPath, false, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

#ifdef HYV_TEST_HOOKS
// The tests shorten the wait, in their own process or, through the environment, in the
// programs they start.
long profileLockWait() {
  long set = waitSetting.load();
  if (set >= 0) return set;
  if (const char* env = getenv("KQUTL16_PROFILE_LOCK_WAIT_MS"); env && *env) {
    char* end = nullptr;
    long ms = std::strtol(env, &end, 10);
    if (end && *end == '\0' && ms >= 0) return ms;
  }
  return kDefaultWaitMilliseconds;
}

void profileLockSetWait(long milliseconds) { waitSetting.store(milliseconds < 0 ? -1 : milliseconds); }
#else
long profileLockWait() { return kDefaultWaitMilliseconds; }
#endif

int profileLockTake(const OsFileSystem* fs, const char* realPath, long waitMilliseconds, ProfileStoreError* error) {
  char lockPath[PATH_MAX + 8];
  if (std::snprintf(lockPath, sizeof(lockPath), "%s.lock", realPath) >= static_cast<int>(sizeof(lockPath))) {
    fail(error, realPath, "", "name is too long");
    return -1;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int fd = openLockFile(fs, realPath, lockPath, error);
    if (fd < 0) return -1;
    const int why = lockWithin(fs, fd, start, waitMilliseconds);
    if (why == 0 && stillAtPath(fs, fd, lockPath)) return fd;
    fs->close(fs->state, fd);
    if (why == 0) continue;  // replaced while we waited: lock the file that is there now
    if (why == EWOULDBLOCK) {
      kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot lock %s: %s (waited %g s)", realPath,
                            profileLockBusyText, static_cast<double>(waitMilliseconds) / 1000.0);
      error->failure = profileFailureLockBusy;
    } else {
      char reason[160];
      std::snprintf(reason, sizeof(reason), "cannot be locked (%s)", std::strerror(why));
      fail(error, realPath, lockPath, reason);
    }
    return -1;
  }
}

void profileLockRelease(const OsFileSystem* fs, int descriptor) {
  if (descriptor >= 0) fs->close(fs->state, descriptor);  // closing releases the flock
}

}  // namespace kqutl16
