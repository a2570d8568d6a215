// ntGetProfileString: one profile entry, bounded and always terminated, the default
// standing in for a missing or empty entry and for a failed read.
//
// "ODBC.INI" is read through the profile store's parse of the file the installer would
// use (the same rules and the same file as the record's loading and writing), so that a
// read sees what this library committed, and another program's edit, at once. Other
// files ("ODBCINST.INI"), and "ODBC.INI" under an installer that cannot name its file,
// are read through the installer's SQLGetPrivateProfileString. unixODBC caches what it
// read per process and keeps a value as cut to the first reader's buffer for every later
// reader, so the installer is always asked with a buffer as large as any value it keeps
// (it cuts values at about 1000 bytes), and the copy is cut here.
#include "kqutl16/profile.h"

#include <strings.h>

#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/text.h"

namespace {
constexpr int kWholeValueSize = 1024;
}  // namespace

int ntGetProfileString(const char* section, const char* key, const char* defaultValue,
                       char* out, int size, const char* file, int /*flags*/) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  char whole[kWholeValueSize];
  whole[0] = '\0';
  long result = -2;
  if (file && strcasecmp(file, "ODBC.INI") == 0) {
    // An empty section name would make the installer search every section.
    result = section && *section && key ? profileStoreReadValue(section, key, whole, sizeof(whole)) : -1;
  }
  if (result == -2) {
    // The installer is given the empty default so that an empty result means "no value";
    // our own default is then copied with our own bound.
    result = installer().SQLGetPrivateProfileString(section, key, "", whole, sizeof(whole), file);
  }
  whole[sizeof(whole) - 1] = '\0';
  strCopy(out, static_cast<size_t>(size), result <= 0 || whole[0] == '\0' ? defaultValue : whole);
  return static_cast<int>(strnlen(out, static_cast<size_t>(size)));
}
