// bosLoadResourceDLL / bosFreeResourceDLL: the resource file that belongs to a module,
// from the module's own directory, else from the installation's resource directory,
// which lies at a fixed place relative to the module's directory (an installation puts
// the libraries in <prefix>/lib/<multiarch>/odbc and the resource file in
// <prefix>/share/hyvsetup). The current directory is never searched: a module file
// known only by a relative name contributes no directory.
#include <linux/limits.h>

#include <cstdio>
#include <cstdlib>

#include "kqutl16/files.h"
#include "module_files.h"
#include "winui/windows.h"

#ifndef HYV_RESOURCEDIR_FROM_MODULEDIR
#error "HYV_RESOURCEDIR_FROM_MODULEDIR must name the resource directory relative to the module's"
#endif

namespace {

// Bits of the cookie: what bosFreeResourceDLL has to undo.
constexpr DWORD kCookieResourceFile = 0x1;  // a resource file loaded by winuiLoadResourceFile

// Loads dir/name when that file exists. A file that exists but does not parse is
// reported on standard error and counts as missing.
HINSTANCE loadFromDirectory(const char* directory, const char* name) {
  char path[PATH_MAX];
  if (directory[0] != '/' || !joinPath(directory, name, path, sizeof path)) return nullptr;
  if (!isRegularFile(path)) return nullptr;
  char error[512] = "";
  HINSTANCE module = winuiLoadResourceFile(path, error, sizeof error);
  if (module == nullptr) {
    if (error[0] != '\0') {
      std::fprintf(stderr, "%s\n", error);
    } else {
      std::fprintf(stderr, "%s: cannot load the resource file\n", path);
    }
  }
  return module;
}

// The installation's resource directory of a module directory, without "." or ".."
// parts (the help file's name is made from the loaded file's path). False when the
// directory does not exist.
bool installedResourceDirectory(const char* moduleDirectory, char* out) {
  char joined[PATH_MAX];
  if (moduleDirectory[0] != '/' ||
      !joinPath(moduleDirectory, HYV_RESOURCEDIR_FROM_MODULEDIR, joined, sizeof joined))
    return false;
  return realpath(joined, out) != nullptr;
}

}  // namespace

WvStatus bosLoadResourceDLL(HINSTANCE module, int flags, HINSTANCE* handle, DWORD* cookie) {
  if (handle != nullptr) *handle = nullptr;
  if (cookie != nullptr) *cookie = 0;
  if (handle == nullptr || flags != 1) return 1;

  char modulePath[PATH_MAX];
  DWORD length = GetModuleFileNameA(module, modulePath, sizeof modulePath);
  if (length == 0 || length >= sizeof modulePath) return 1;
  char directory[PATH_MAX];
  char fileName[PATH_MAX];
  char resourceName[PATH_MAX];
  if (!splitPath(modulePath, directory, sizeof directory, fileName, sizeof fileName) ||
      !resourceFileNameForModule(fileName, resourceName, sizeof resourceName))
    return 1;

  HINSTANCE loaded = loadFromDirectory(directory, resourceName);
  char resourceDirectory[PATH_MAX];
  if (loaded == nullptr && installedResourceDirectory(directory, resourceDirectory))
    loaded = loadFromDirectory(resourceDirectory, resourceName);
  if (loaded == nullptr) return 1;
  *handle = loaded;
  if (cookie != nullptr) *cookie = kCookieResourceFile;
  return 0;
}

WvStatus bosFreeResourceDLL(HINSTANCE* handle, DWORD* cookie) {
  WvStatus status = 0;
  if (handle != nullptr && *handle != nullptr) {
    // Without a cookie the handle can only have come from a resource-file load.
    bool isResourceFile = cookie == nullptr || (*cookie & kCookieResourceFile) != 0;
    if (isResourceFile && !winuiFreeResourceFile(*handle)) status = 1;
    *handle = nullptr;
  }
  if (cookie != nullptr) *cookie = 0;
  return status;
}
