// bosLoadLibrary and getDllFileNameAndDirectory: modules by name, from the directory of
// this utility library (where an installation puts the setup library's neighbours)
// or from the system's library path; never from the current directory.
#include <dlfcn.h>
#include <linux/limits.h>

#include "kqutl16/files.h"
#include "module_files.h"
#include "winui/windows.h"

namespace {

// The directory of this library's own file; false when it is not known by an absolute
// path (a relative one would depend on the current directory).
bool ownDirectory(char* directory, size_t size) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&bosLoadLibrary), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] != '/')
    return false;
  char fileName[PATH_MAX];
  return splitPath(info.dli_fname, directory, size, fileName, sizeof fileName);
}

}  // namespace

HINSTANCE bosLoadLibrary(const char* nameWithoutExtension, int flags) {
  char fileName[NAME_MAX + 1];
  if (flags != 0 || !libraryFileName(nameWithoutExtension, fileName, sizeof fileName))
    return nullptr;
  char directory[PATH_MAX];
  char path[PATH_MAX];
  if (ownDirectory(directory, sizeof directory) &&
      joinPath(directory, fileName, path, sizeof path) && isRegularFile(path)) {
    if (HINSTANCE module = LoadLibraryA(path)) return module;
  }
  // A bare name: the dynamic loader's search of the system's library path.
  return LoadLibraryA(fileName);
}

WvStatus getDllFileNameAndDirectory(HINSTANCE module, char* directory, char* fileName) {
  char scratchDirectory[MAX_PATH];
  char scratchName[MAX_PATH];
  if (directory == nullptr) directory = scratchDirectory;
  if (fileName == nullptr) fileName = scratchName;
  directory[0] = '\0';
  fileName[0] = '\0';
  char path[PATH_MAX];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path) return 1;
  return splitPath(path, directory, MAX_PATH, fileName, MAX_PATH) ? 0 : 1;
}
