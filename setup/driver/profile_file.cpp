// The profile file of the current configuration mode, as the profile store resolves it
// for a write (no lock taken, nothing read).
#include "driver/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "kqutl16/profile_store.h"

std::string profileFileOfWrites() {
  char path[PATH_MAX + 1];
  return profileStoreWritePath(path, sizeof(path)) == ProfileStatus::ok ? std::string(path) : std::string();
}

std::string profileWriteRefusal() {
  // With no file to name there is nothing to check, and the empty answer lets the write go ahead
  // and report its own failure.
  const std::string file = profileFileOfWrites();
  if (file.empty()) return "";
  const size_t slash = file.rfind('/');
  // For a file directly under the root, such as "/x.ini", substr(0, 0) would give an empty path,
  // so "/" is named outright.
  const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
  const std::string lock = file + ".lock";
  auto refusal = [&](const std::string& path) {
    return "you may read " + file + " but not change it (" + path + ": " + std::strerror(errno) + ")";
  };
  // A missing file is no refusal, since the write can create it; the directory check below then
  // decides.
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return refusal(file);
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) != 0) return refusal(directory);
  if (faccessat(AT_FDCWD, lock.c_str(), F_OK, AT_EACCESS) == 0 &&
      faccessat(AT_FDCWD, lock.c_str(), W_OK, AT_EACCESS) != 0)
    return refusal(lock);
  return "";
}
