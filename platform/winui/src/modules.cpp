// Shared-object modules: LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleFileNameA
// and winuiModuleFromAddress over the module table.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "module_table.h"
#include "resource_data.h"
#include "winui/windows.h"

namespace winui {
namespace {

// A malloc'd absolute form of path: relative paths are taken against the current
// directory (symbolic links are kept, so the file name stays the one that was asked
// for). Null on allocation failure.
char* absolutePathCopy(const char* path) {
  if (path[0] == '/' || path[0] == '\0') return copyText(path);
  while (path[0] == '.' && path[1] == '/') path += 2;  // "./x.so" is "x.so" here
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return copyText(path);
  size_t directoryLength = std::strlen(directory);
  size_t pathLength = std::strlen(path);
  char* result = static_cast<char*>(std::malloc(directoryLength + 1 + pathLength + 1));
  if (result == nullptr) return nullptr;
  std::memcpy(result, directory, directoryLength);
  result[directoryLength] = '/';
  std::memcpy(result + directoryLength + 1, path, pathLength + 1);
  return result;
}

// The main program's path into buffer (bounded); empty when it cannot be read.
void mainProgramPath(char* buffer, size_t size) {
  ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
  buffer[length > 0 ? static_cast<size_t>(length) : 0] = '\0';
}

// The path of the object behind a link map: its recorded name, or the main program's
// path for the main program (whose name the loader leaves empty).
char* objectPathCopy(const link_map* map) {
  if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
    char path[PATH_MAX + 1];
    mainProgramPath(path, sizeof path);
    return copyText(path);
  }
  return absolutePathCopy(map->l_name);
}

// Copies path by the GetModuleFileNameA rules.
DWORD copyModulePath(const char* path, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t length = std::strlen(path);
  if (length == 0) {
    buffer[0] = '\0';
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (length >= size) {
    std::memcpy(buffer, path, size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path, length + 1);
  return static_cast<DWORD>(length);
}

}  // namespace
}  // namespace winui

using namespace winui;

extern "C" {

HMODULE LoadLibraryA(LPCSTR path) {
  if (path == nullptr || path[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without the table's lock: the object's constructors may call back into the layer
  // (a library finding its own handle with winuiModuleFromAddress).
  void* dlHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (dlHandle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  link_map* map = nullptr;
  if (dlinfo(dlHandle, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;

  HMODULE module = nullptr;
  bool extraReference = false;
  bool tableFull = false;
  {
    std::lock_guard<std::mutex> guard(moduleTableLock());
    module = findModuleIfLocked([&](const ModuleSlot& slot) {
      return slot.kind == ModuleKind::kSharedObject && slot.dlHandle == dlHandle;
    });
    if (module != nullptr) {
      // The same object again: one more reference of ours, one dlopen reference kept.
      findModuleLocked(module)->referenceCount += 1;
      extraReference = true;
    } else {
      ModuleSlot init;
      init.kind = ModuleKind::kSharedObject;
      init.dlHandle = dlHandle;
      init.referenceCount = 1;
      init.path = map != nullptr ? objectPathCopy(map) : absolutePathCopy(path);
      if (init.path != nullptr) module = addModuleLocked(init);
      if (module == nullptr) {
        std::free(init.path);
        tableFull = true;
      }
    }
  }
  if (extraReference || tableFull) dlclose(dlHandle);
  if (tableFull) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  ModuleSlot released;
  {
    std::lock_guard<std::mutex> guard(moduleTableLock());
    ModuleSlot* slot = findModuleLocked(module);
    // A registered object holds no reference of ours, so there is nothing to free.
    if (slot == nullptr || slot->kind == ModuleKind::kRegistered) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (slot->kind == ModuleKind::kSharedObject && --slot->referenceCount > 0) return TRUE;
    removeModuleLocked(module, &released);
  }
  std::free(released.path);
  if (released.resources != nullptr) freeResourceData(released.resources);
  if (released.dlHandle != nullptr) dlclose(released.dlHandle);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(moduleTableLock());
  ModuleSlot* slot = findModuleLocked(module, ModuleKind::kSharedObject);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // dlsym under the lock: FreeLibrary cannot drop the reference meanwhile.
  void* symbol = dlsym(slot->dlHandle, name);
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return symbol;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module == nullptr) {
    char path[PATH_MAX + 1];
    mainProgramPath(path, sizeof path);
    return copyModulePath(path, buffer, size);
  }
  std::lock_guard<std::mutex> guard(moduleTableLock());
  ModuleSlot* slot = findModuleLocked(module);
  if (slot == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return copyModulePath(slot->path, buffer, size);
}

HMODULE winuiModuleFromAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (address == nullptr ||
      dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      info.dli_fbase == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  char* path = objectPathCopy(map);
  if (path == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HMODULE module = nullptr;
  {
    std::lock_guard<std::mutex> guard(moduleTableLock());
    // The same object (same load address and file) keeps its handle; an object loaded
    // later at an old object's address gets a handle of its own.
    module = findModuleIfLocked([&](const ModuleSlot& slot) {
      return slot.kind == ModuleKind::kRegistered && slot.base == info.dli_fbase &&
             std::strcmp(slot.path, path) == 0;
    });
    if (module == nullptr) {
      ModuleSlot init;
      init.kind = ModuleKind::kRegistered;
      init.base = info.dli_fbase;
      init.path = path;
      module = addModuleLocked(init);
      if (module != nullptr) path = nullptr;  // the table owns it now
    }
  }
  std::free(path);
  if (module == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return module;
}

}  // extern "C"
