// File-name rules of module and resource-library loading.
#include "module_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

// The length must be strictly below size to leave room for the terminator: 4 characters need a
// size of 5.
bool copyPart(const char* from, size_t length, char* out, size_t size) {
  if (length >= size) return false;
  std::memcpy(out, from, length);
  out[length] = '\0';
  return true;
}

}  // namespace

bool splitPath(const char* path, char* directory, size_t directorySize, char* fileName,
               size_t fileNameSize) {
  if (directorySize == 0 || fileNameSize == 0) return false;
  directory[0] = '\0';
  fileName[0] = '\0';
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  size_t directoryLength = slash ? static_cast<size_t>(slash - path) : 0;
  // For "/a.so" the slash is at index 0, so one character is kept and the directory becomes "/"
  // instead of "", which means a bare name.
  if (slash != nullptr && directoryLength == 0) directoryLength = 1;  // the root
  if (!copyPart(path, directoryLength, directory, directorySize) ||
      !copyPart(name, std::strlen(name), fileName, fileNameSize)) {
    // The directory may already be copied when the name proves too long, so both are cleared
    // again.
    directory[0] = '\0';
    fileName[0] = '\0';
    return false;
  }
  return true;
}

// Expects a bare file name: directories are not stripped, and "lib" is matched only at the very
// start.
bool resourceFileNameForModule(const char* moduleFileName, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  if (moduleFileName == nullptr) return false;
  const char* name = moduleFileName;
  if (std::strncmp(name, "lib", 3) == 0) name += 3;
  size_t length = std::strlen(name);
  // A shared object's extension is ".so", possibly followed by a version (".so.1.2").
  const char* extension = nullptr;
  // A ".so" inside a word is passed over. In "foo.sound.so.1" the match at index 3 is followed by
  // 'u', the one at 9 by '.', so the stem is "foo.sound".
  for (const char* p = std::strstr(name, ".so"); p != nullptr; p = std::strstr(p + 1, ".so")) {
    if (p[3] == '\0' || p[3] == '.') {
      extension = p;
      break;
    }
  }
  if (extension == nullptr) extension = std::strrchr(name, '.');
  if (extension != nullptr) length = static_cast<size_t>(extension - name);
  // "lib.so" ends here: without "lib" the extension starts at index 0.
  if (length == 0) return false;
  int written = std::snprintf(out, size, "%.*sR.rsc", static_cast<int>(length), name);
  // snprintf returns the full length without the terminator, so a result equal to size was already
  // cut short.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool libraryFileName(const char* name, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  // Refusing '/' keeps bosLoadLibrary to its own directory or the loader's search; dlopen takes a
  // name with a slash as a path.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return false;
  int written = std::snprintf(out, size, "lib%s.so", name);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool joinPath(const char* directory, const char* fileName, char* out, size_t size) {
  if (size == 0) return false;
  size_t directoryLength = std::strlen(directory);
  // splitPath keeps the slash only for the root, so "/" and "a.so" give "/a.so", not "//a.so".
  const char* separator = (directoryLength > 0 && directory[directoryLength - 1] == '/') ? "" : "/";
  int written = std::snprintf(out, size, "%s%s%s", directory, separator, fileName);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool isRegularFile(const char* path) {
  struct stat info;
  // stat follows symbolic links: a link to a regular file counts, a dangling one does not.
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}
