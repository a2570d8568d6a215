// ntGetProfileString: one profile entry through the installer, bounded and always
// terminated, the default standing in for a missing or empty entry and for a failed
// call (unixODBC returns -1 on an unreadable file).
//
// unixODBC caches what it read per process, and only this process's own profile writes
// clear that cache: an edit of the file by another program can stay unseen.
#include "kqutl16/profile.h"

#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/text.h"

int ntGetProfileString(const char* section, const char* key, const char* defaultValue,
                       char* out, int size, const char* file, int /*flags*/) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  // The installer is given the empty default so that an empty result means "no value";
  // our own default is then copied with our own bound.
  int result = installer().SQLGetPrivateProfileString(section, key, "", out, size, file);
  out[size - 1] = '\0';
  if (result <= 0 || out[0] == '\0') strCopy(out, static_cast<size_t>(size), defaultValue);
  return static_cast<int>(strnlen(out, static_cast<size_t>(size)));
}
