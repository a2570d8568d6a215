// ntGetProfileString: one profile entry, bounded and always terminated, the default
// standing in for a missing or empty entry and for a failed read.
//
// "ODBC.INI" is read through a profile access (the profile store's parse of the file the
// installer would use, or the installer itself where the store cannot name the file), so
// that a read sees what this library committed, and another program's edit, at once.
// Other files ("ODBCINST.INI") are read through the installer's
// SQLGetPrivateProfileString. unixODBC caches what it read per process and keeps a value
// as cut to the first reader's buffer for every later reader, so the installer is always
// asked with a buffer as large as any value it keeps (it cuts values at about 1000
// bytes), and the copy is cut here.
#include "kqutl16/profile.h"

#include <strings.h>

#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/text.h"

namespace {
constexpr int kWholeValueSize = 1024;

// The value of key in section of "ODBC.INI"; false when there is none or it cannot be read.
bool odbcIniValue(const char* section, const char* key, char* out, size_t size) {
  // An empty section name would make the installer search every section.
  if (!section || !*section || !key) return false;
  ProfileAccess* access = nullptr;
  if (profileAccessOpen(ProfileAccessKind::read, &access, nullptr) != ProfileStatus::ok) return false;
  size_t length = 0;
  bool found = profileAccessGet(access, section, key, out, size, &length) == ProfileStatus::ok;
  profileAccessClose(access);
  return found;
}

}  // namespace

int ntGetProfileString(const char* section, const char* key, const char* defaultValue,
                       char* out, int size, const char* file, int /*flags*/) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  char whole[kWholeValueSize];
  whole[0] = '\0';
  bool found = false;
  if (file && strcasecmp(file, "ODBC.INI") == 0) {
    found = odbcIniValue(section, key, whole, sizeof(whole));
  } else {
    // The installer is given the empty default so that an empty result means "no value";
    // our own default is then copied with our own bound.
    found = installer().SQLGetPrivateProfileString(section, key, "", whole, sizeof(whole), file) > 0;
  }
  whole[sizeof(whole) - 1] = '\0';
  strCopy(out, static_cast<size_t>(size), !found || whole[0] == '\0' ? defaultValue : whole);
  return static_cast<int>(strnlen(out, static_cast<size_t>(size)));
}
