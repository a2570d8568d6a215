// The profile file of the current configuration mode, as the profile store resolves it
// for a write (no lock taken, nothing read).
#include "driver/profile_file.h"

#include <climits>

#include "kqutl16/profile_store.h"

std::string profileFileOfWrites() {
  char path[PATH_MAX + 1];
  return profileStoreWriteFile(path, sizeof(path)) ? std::string(path) : std::string();
}
