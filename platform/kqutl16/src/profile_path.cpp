#include "profile_path.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"

namespace kqutl16 {

namespace {

constexpr UWORD kBothMode = 0;    // ODBC_BOTH_DSN
constexpr UWORD kUserMode = 1;    // ODBC_USER_DSN
constexpr UWORD kSystemMode = 2;  // ODBC_SYSTEM_DSN

UWORD configMode() {
  UWORD mode = kBothMode;
  if (!installer().SQLGetConfigMode(&mode)) mode = kBothMode;
  return mode;
}

// The paths an installer documents, for one that cannot name them itself (iODBC's own
// rules for iODBC).
bool documentedPath(bool system, char* out, size_t size) {
  return installerOdbcIniPath(system ? kSystemMode : kUserMode, out, size);
}

bool installerPath(bool system, bool verify, char* out, size_t size) {
  char path[kInstallerPathSize];
  path[0] = '\0';
  BOOL ok = system ? installer()._odbcinst_SystemINI(path, verify ? 1 : 0)
                   : installer()._odbcinst_UserINI(path, verify ? 1 : 0);
  path[sizeof(path) - 1] = '\0';
  if (!ok || path[0] == '\0' || std::strlen(path) >= size) return false;
  std::memcpy(out, path, std::strlen(path) + 1);
  return true;
}

}  // namespace

bool profileWritePath(char* out, size_t size, ProfilePathSource* source) {
  UWORD mode = configMode();
  *source = ProfilePathSource::installer;
  // iODBC names no file itself, but its rules are known (ODBCINI, else ~/.odbc.ini;
  // SYSODBCINI, else /etc/odbc.ini; the mode that covers both writes the user's file):
  // the store reads and writes its files like unixODBC's.
  if (installerFamily() == InstallerFamily::iodbc) return documentedPath(mode == kSystemMode, out, size);
  if (mode == kBothMode) {
    // The mode that covers both writes the user's file when the installer can open it
    // for appending, else the system file, as the installer does.
    if (installerPath(false, true, out, size) || installerPath(true, false, out, size)) return true;
  } else if (installerPath(mode == kSystemMode, false, out, size)) {
    return true;
  }
  *source = ProfilePathSource::documented;
  return documentedPath(mode == kSystemMode, out, size);
}

int profileReadPaths(char (*out)[kInstallerPathSize], int max) {
  UWORD mode = configMode();
  int count = 0;
  if (mode != kSystemMode && count < max) {
    if (!installerPath(false, false, out[count], kInstallerPathSize)) return 0;
    ++count;
  }
  if (mode != kUserMode && count < max) {
    if (!installerPath(true, false, out[count], kInstallerPathSize)) return 0;
    ++count;
  }
  return count;
}

namespace {

// The file a dangling symbolic link points to (its target, relative to the link's
// directory; links in a chain followed), so that the file is made there and the link
// kept. False when path is no dangling link.
bool danglingLinkTarget(const char* path, char* out, size_t size) {
  char current[PATH_MAX];
  if (std::strlen(path) >= sizeof(current)) return false;
  std::strcpy(current, path);
  bool followed = false;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status;
    if (lstat(current, &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[PATH_MAX];
    ssize_t length = readlink(current, target, sizeof(target) - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    char next[PATH_MAX];
    const char* slash = std::strrchr(current, '/');
    int n = target[0] == '/' || !slash
                ? std::snprintf(next, sizeof(next), "%s", target)
                : std::snprintf(next, sizeof(next), "%.*s/%s", static_cast<int>(slash - current), current, target);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(next)) return false;
    std::strcpy(current, next);
    followed = true;
  }
  if (!followed || std::strlen(current) >= size) return false;
  std::strcpy(out, current);
  return true;
}

}  // namespace

bool profileRealPath(const char* path, char* out, size_t size) {
  char resolved[PATH_MAX];
  char target[PATH_MAX];
  if (realpath(path, resolved) == nullptr && errno == ENOENT && danglingLinkTarget(path, target, sizeof(target)))
    path = target;
  if (realpath(path, resolved)) {
    if (std::strlen(resolved) >= size) return errno = ENAMETOOLONG, false;
    std::strcpy(out, resolved);
    return true;
  }
  if (errno != ENOENT) return false;
  // A file still to be created: the real path of its directory and its own name.
  const char* slash = std::strrchr(path, '/');
  char dir[PATH_MAX];
  const char* name = path;
  if (slash) {
    size_t dirLength = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (dirLength >= sizeof(dir)) return errno = ENAMETOOLONG, false;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
    name = slash + 1;
  } else {
    std::strcpy(dir, ".");
  }
  if (*name == '\0' || !realpath(dir, resolved)) return false;
  int n = std::snprintf(out, size, "%s/%s", std::strcmp(resolved, "/") == 0 ? "" : resolved, name);
  if (n < 0 || static_cast<size_t>(n) >= size) return errno = ENAMETOOLONG, false;
  return true;
}

}  // namespace kqutl16
