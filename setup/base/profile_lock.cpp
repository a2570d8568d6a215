#include "base/profile_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <odbcinst.h>

#include "kqutl16/installer_variant.h"

std::string ProfileLock::profilePath() {
  UWORD mode = ODBC_USER_DSN;
  if (!installerConfigMode(&mode)) mode = ODBC_USER_DSN;
  char path[4096];
  return installerOdbcIniPath(mode, path, sizeof(path)) ? std::string(path) : std::string();
}

ProfileLock::ProfileLock(Mode mode) {
  std::string target = profilePath();
  if (target.empty()) return;
  std::string lockPath = target + ".lock";
  // Read-only is enough for flock, and lets other users share a lock file that one
  // user created (0644) in a common directory.
  fd_ = open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) return;
  int operation = mode == exclusive ? LOCK_EX : LOCK_SH;
  int rc;
  do {
    rc = flock(fd_, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd_);
    fd_ = -1;
  }
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
}
