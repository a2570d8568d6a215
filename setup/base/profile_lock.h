// An advisory lock that serialises this library's work on the profile file "ODBC.INI"
// of the current configuration mode.
//
// The installer rewrites the whole file on every write without a lock of its own, so two
// writers lose each other's entries. Each ProfileLock opens a sidecar file "<file>.lock"
// beside the target file anew and takes flock on it: exclusive across a write sequence,
// shared while values are loaded. Because the lock belongs to the open file, it also
// serialises threads of one process. A lock that cannot be taken (read-only directory,
// no such directory) does not stop the request: held() is then false and the installer's
// own result decides. Released by the destructor. One object per thread.
#pragma once
#include <string>

class ProfileLock {
 public:
  enum Mode { shared, exclusive };
  explicit ProfileLock(Mode mode);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  bool held() const { return fd_ >= 0; }

  // The path of the file that "ODBC.INI" means in the request's configuration mode, as
  // the bound installer resolves it (the user's file for user and "both" modes).
  static std::string profilePath();

 private:
  int fd_ = -1;
};
