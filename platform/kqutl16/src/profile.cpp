// ntGetProfileString: one profile entry through the installer, bounded and always
// terminated, the default standing in for a missing or empty entry and for a failed
// call (unixODBC returns -1 on an unreadable file).
//
// unixODBC caches what it read per process, and only this process's own profile writes
// clear that cache: an edit of the file by another program can stay unseen. Worse, the
// cache keeps a value as cut to the first reader's buffer and hands that cut value to
// every later reader. So the installer is always asked with a buffer as large as any
// value it keeps (it cuts values at about 1000 bytes), and the copy is cut here.
#include "kqutl16/profile.h"

#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/text.h"

namespace {
constexpr int kWholeValueSize = 1024;
}  // namespace

int ntGetProfileString(const char* section, const char* key, const char* defaultValue,
                       char* out, int size, const char* file, int /*flags*/) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  // The installer is given the empty default so that an empty result means "no value";
  // our own default is then copied with our own bound.
  char whole[kWholeValueSize];
  whole[0] = '\0';
  int result = installer().SQLGetPrivateProfileString(section, key, "", whole, sizeof(whole), file);
  whole[sizeof(whole) - 1] = '\0';
  strCopy(out, static_cast<size_t>(size), result <= 0 || whole[0] == '\0' ? defaultValue : whole);
  return static_cast<int>(strnlen(out, static_cast<size_t>(size)));
}
