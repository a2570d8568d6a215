#include "profile_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <odbcinst.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kqutl16/profile_store.h"
#include "profile_error.h"
#include "kqutl16/ram.h"

namespace kqutl16 {

namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr const char kTemporaryMark[] = ".new-";
std::atomic<unsigned> temporaryCounter{0};

void reportFailure(ProfileStoreError* error, const char* target, int why) {
  kqutl16::profileError(error, why == ENOMEM ? ODBC_ERROR_OUT_OF_MEM : ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot write %s: %s; the file was left unchanged",
                target, std::strerror(why));
}

// Splits target into its directory and its name (both bounded by the caller's buffers).
void splitPath(const char* target, char* dir, size_t dirSize, const char** name) {
  const char* slash = std::strrchr(target, '/');
  size_t dirLength = slash ? (slash == target ? 1 : static_cast<size_t>(slash - target)) : 1;
  if (dirLength >= dirSize) dirLength = dirSize - 1;
  if (slash) {
    std::memcpy(dir, target, dirLength);
  } else {
    dir[0] = '.';
  }
  dir[dirLength] = '\0';
  *name = slash ? slash + 1 : target;
}

// Removes temporary files of earlier commits of this file ("." name ".new-" ...).
void removeLeftovers(const OsFileSystem* fs, const char* dir, const char* name) {
  DIR* listing = opendir(dir);
  if (!listing) return;
  size_t nameLength = std::strlen(name);
  while (dirent* entry = readdir(listing)) {
    const char* n = entry->d_name;
    char leftover[4200];
    if (n[0] == '.' && std::strncmp(n + 1, name, nameLength) == 0 &&
        std::strncmp(n + 1 + nameLength, kTemporaryMark, sizeof(kTemporaryMark) - 1) == 0 &&
        std::snprintf(leftover, sizeof(leftover), "%s/%s", std::strcmp(dir, "/") == 0 ? "" : dir, n) <
            static_cast<int>(sizeof(leftover)))
      (void)fs->unlink(fs->state, leftover);
  }
  closedir(listing);
}

// A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process: the
// host program must get an error instead. The signal is blocked for this thread while
// it writes, and one that the write raised is taken out before it is unblocked.
class FileSizeSignalBlock {
 public:
  FileSizeSignalBlock() {
    sigemptyset(&only_);
    sigaddset(&only_, SIGXFSZ);
    sigset_t pending;
    blocked_ = pthread_sigmask(SIG_BLOCK, &only_, &previous_) == 0;
    // One already pending for the thread stays for its owner.
    pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ);
  }
  ~FileSizeSignalBlock() {
    if (!blocked_) return;
    sigset_t pending;
    if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
      timespec none = {0, 0};
      (void)sigtimedwait(&only_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
  FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

 private:
  sigset_t only_, previous_;
  bool blocked_ = false, pendingBefore_ = false;
};

void writeAll(ProfileCommit* commit, const char* bytes, size_t length) {
  if (length == 0 || commit->failure != 0) return;
  FileSizeSignalBlock block;
  size_t done = 0;
  commit->failure = commit->fs->write(commit->fs->state, commit->fd, bytes, length, -1, &done);
}

void flushPending(ProfileCommit* commit) {
  writeAll(commit, commit->buffer, commit->pending);
  commit->pending = 0;
}

// Carries the original's extended attributes to the new file: POSIX ACLs among them,
// which grant users and groups besides the owner their access, and which a rename onto
// the old name would otherwise drop. An attribute that the file system or the caller's
// rights do not let us set stays behind, as the owner does when it cannot be kept; lack
// of memory fails the commit.
void copyExtendedAttributes(ProfileCommit* commit) {
  ssize_t size = llistxattr(commit->target, nullptr, 0);
  if (size <= 0) return;
  char* names = static_cast<char*>(ramAlloc(static_cast<size_t>(size)));
  if (!names) {
    commit->failure = ENOMEM;
    return;
  }
  size = llistxattr(commit->target, names, static_cast<size_t>(size));
  for (ssize_t at = 0; at < size && commit->failure == 0; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* name = names + at;
    ssize_t length = lgetxattr(commit->target, name, nullptr, 0);
    if (length < 0) continue;
    char* value = static_cast<char*>(ramAlloc(static_cast<size_t>(length) + 1));
    if (!value) {
      commit->failure = ENOMEM;
      break;
    }
    length = lgetxattr(commit->target, name, value, static_cast<size_t>(length));
    if (length >= 0) (void)fsetxattr(commit->fd, name, value, static_cast<size_t>(length), 0);
    ramFree(value);
  }
  ramFree(names);
}

}  // namespace

bool profileCommitBegin(ProfileCommit* commit, const char* target, const struct stat* original,
                        size_t newSize, ProfileStoreError* error) {
  commit->target = target;
  // A file the process may not write that large fails here, before anything is written.
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(newSize) > limit.rlim_cur) {
    reportFailure(error, target, EFBIG);
    return false;
  }
  char dir[4096];
  const char* name = nullptr;
  splitPath(target, dir, sizeof(dir), &name);
  removeLeftovers(commit->fs, dir, name);
  commit->buffer = static_cast<char*>(ramAlloc(kBufferSize));
  if (!commit->buffer) {
    reportFailure(error, target, ENOMEM);
    return false;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int why = 0;
  for (int attempt = 0; attempt < 100 && commit->fd < 0; ++attempt) {
    unsigned serial = temporaryCounter.fetch_add(1);
    int n = std::snprintf(commit->temporary, sizeof(commit->temporary), "%s/.%s%s%ld-%lx-%u",
                          std::strcmp(dir, "/") == 0 ? "" : dir, name, kTemporaryMark,
                          static_cast<long>(getpid()), static_cast<unsigned long>(now.tv_nsec), serial);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(commit->temporary)) {
      commit->temporary[0] = '\0';
      reportFailure(error, target, ENAMETOOLONG);
      profileCommitAbandon(commit);
      return false;
    }
    // Without an original the kernel applies the umask to 0666, as for any new file.
    why = commit->fs->open(commit->fs->state, commit->temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                           original ? 0600 : 0666, &commit->fd);
    if (why != 0) commit->fd = -1;
    if (commit->fd < 0 && why != EEXIST) break;
  }
  if (commit->fd < 0) {
    commit->temporary[0] = '\0';
    reportFailure(error, target, why);
    profileCommitAbandon(commit);
    return false;
  }
  if (original) {
    // The owner where permitted; where not (the caller is not root), at least the group,
    // which a member of it may give.
    if ((original->st_uid != geteuid() || original->st_gid != getegid()) &&
        fchown(commit->fd, original->st_uid, original->st_gid) != 0)
      (void)fchown(commit->fd, static_cast<uid_t>(-1), original->st_gid);
    copyExtendedAttributes(commit);
    // An original without an access ACL gives none to the new file either: one that the
    // new file inherited from its directory's default ACL would grant rights the
    // original did not.
    if (commit->failure == 0 && lgetxattr(target, "system.posix_acl_access", nullptr, 0) < 0 && errno == ENODATA)
      (void)fremovexattr(commit->fd, "system.posix_acl_access");
    // Last: the mode (and with an ACL its mask) as the original's.
    if (commit->failure == 0 && fchmod(commit->fd, original->st_mode & 07777) != 0) commit->failure = errno;
  }
  return true;
}

void profileCommitWrite(ProfileCommit* commit, const char* bytes, size_t length) {
  if (commit->failure != 0) return;
  if (length >= kBufferSize) {
    flushPending(commit);
    writeAll(commit, bytes, length);
    return;
  }
  if (commit->pending + length > kBufferSize) flushPending(commit);
  std::memcpy(commit->buffer + commit->pending, bytes, length);
  commit->pending += length;
}

bool profileCommitSeal(ProfileCommit* commit, ProfileStoreError* error) {
  flushPending(commit);
  if (commit->failure == 0) commit->failure = commit->fs->sync(commit->fs->state, commit->fd);
  if (commit->failure == 0)
    commit->failure = commit->fs->status(commit->fs->state, commit->fd, nullptr, true, &commit->written);
  if (commit->failure != 0) {
    reportFailure(error, commit->target, commit->failure);
    profileCommitAbandon(commit);
    return false;
  }
  return true;
}

bool profileCommitPlace(ProfileCommit* commit, ProfileStoreError* error) {
  if (commit->failure == 0) commit->failure = commit->fs->rename(commit->fs->state, commit->temporary, commit->target);
  if (commit->failure != 0) {
    reportFailure(error, commit->target, commit->failure);
    profileCommitAbandon(commit);
    return false;
  }
  commit->temporary[0] = '\0';  // it is the profile now
  char dir[4096];
  const char* name = nullptr;
  splitPath(commit->target, dir, sizeof(dir), &name);
  // The rename is done: a directory that cannot be flushed does not undo it.
  (void)commit->fs->syncDirectory(commit->fs->state, dir);
  return true;
}

bool profileCommitSwap(ProfileCommit* commit, ProfileStoreError* error) {
  if (commit->failure == 0 && commit->fs->exchange) {
    const int why = commit->fs->exchange(commit->fs->state, commit->temporary, commit->target);
    if (why == 0) {
      commit->swapped = true;  // the directory is flushed by profileCommitKeep
      return true;
    }
    // A file system that cannot swap names gets the rename, and so does a target that
    // another program removed since the check; any other failure is one.
    if (why != EINVAL && why != ENOSYS && why != ENOTSUP && why != ENOENT) commit->failure = why;
  }
  return profileCommitPlace(commit, error);
}

bool profileCommitSwapBack(ProfileCommit* commit) {
  if (!commit->swapped || commit->fs->exchange(commit->fs->state, commit->temporary, commit->target) != 0) return false;
  commit->swapped = false;
  char dir[4096];
  const char* name = nullptr;
  splitPath(commit->target, dir, sizeof(dir), &name);
  (void)commit->fs->syncDirectory(commit->fs->state, dir);
  return true;
}

void profileCommitKeep(ProfileCommit* commit) {
  if (!commit->swapped) return;
  char dir[4096];
  const char* name = nullptr;
  splitPath(commit->target, dir, sizeof(dir), &name);
  (void)commit->fs->syncDirectory(commit->fs->state, dir);
}

bool profileCommitFinish(ProfileCommit* commit, ProfileStoreError* error) {
  if (!profileCommitSeal(commit, error) || !profileCommitPlace(commit, error)) return false;
  profileCommitAbandon(commit);  // only closes the file: it is the profile now
  return true;
}

void profileCommitAbandon(ProfileCommit* commit) {
  if (commit->fd >= 0) commit->fs->close(commit->fs->state, commit->fd);
  commit->fd = -1;
  if (commit->temporary[0] != '\0') (void)commit->fs->unlink(commit->fs->state, commit->temporary);
  commit->temporary[0] = '\0';
  commit->swapped = false;
  ramFree(commit->buffer);
  commit->buffer = nullptr;
}

}  // namespace kqutl16
