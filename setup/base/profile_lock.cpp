#include "base/profile_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kqutl16/installer.h"

namespace {
constexpr UWORD kSystemMode = 2;  // ODBC_SYSTEM_DSN

std::string homeDirectory() {
  if (const char* home = getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}
}  // namespace

std::string ProfileLock::profilePath() {
  UWORD mode = 0;
  if (installer().SQLGetConfigMode(&mode) && mode == kSystemMode) {
    const char* dir = getenv("ODBCSYSINI");
    return std::string(dir && *dir ? dir : "/etc") + "/odbc.ini";
  }
  if (const char* file = getenv("ODBCINI"); file && *file) return file;
  std::string home = homeDirectory();
  return home.empty() ? std::string() : home + "/.odbc.ini";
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
