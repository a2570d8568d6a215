// The profile file of the current configuration mode, asked of the piece that writes
// it: the profile store where the build has one, else the profile lock's resolution.
#include "driver/profile_file.h"

#if __has_include("kqutl16/profile_store.h")
#include "kqutl16/profile_store.h"

std::string profileFileOfWrites() {
  ProfileStoreError error{};
  ProfileStore* store = profileStoreOpen(&error);
  std::string path = store && profileStorePath(store) ? profileStorePath(store) : "";
  profileStoreClose(store);
  return path;
}
#else
#include "base/profile_lock.h"

std::string profileFileOfWrites() { return ProfileLock::profilePath(); }
#endif
