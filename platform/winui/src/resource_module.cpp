// Resource modules: loading a resource file (from disk or memory) into the module
// table, freeing it, and finding its dialog templates.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module_table.h"
#include "os/whole_file.h"
#include "resource_data.h"
#include "resource_parser.h"
#include "winui/resource.h"
#include "winui/windows.h"

namespace winui {
namespace {

void writeFileError(const char* path, const char* what, int errorNumber, char* error,
                    size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  char detail[128] = "";
  if (errorNumber != 0) {
    // This strerror_r returns a pointer that may be to a fixed text and not to detail, in which
    // case detail is left unfilled and the text has to be copied in.
    const char* text = strerror_r(errorNumber, detail, sizeof detail);
    if (text != detail) std::snprintf(detail, sizeof detail, "%s", text);
  }
  std::snprintf(error, errorSize, "%s:0: %s%s%s", path, what, errorNumber != 0 ? ": " : "",
                detail);
}

// Reads the whole regular file at path into a malloc'd buffer (*text, *length).
bool readWholeFile(const char* path, char** text, size_t* length, char* error, size_t errorSize) {
  OsFileBytes file;
  // The outputs are set only on success, when the buffer passes to the caller. Each failure writes
  // a message and sets the last error, so callers need only return.
  switch (osReadWholeFile(osPosixFileSystem(), path, kResourceMaxFileBytes, osMallocAllocator(), &file)) {
    case osReadOk:
      *text = file.bytes;
      *length = file.size;
      return true;
    case osReadCannotOpen:
      writeFileError(path, "cannot open", file.error, error, errorSize);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    case osReadNotRegular:
      writeFileError(path, "not a regular file", 0, error, errorSize);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    case osReadTooLarge: {
      char what[64];
      std::snprintf(what, sizeof what, "larger than %zu bytes", kResourceMaxFileBytes);
      writeFileError(path, what, 0, error, errorSize);
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    case osReadOutOfMemory:
      writeFileError(path, "out of memory", 0, error, errorSize);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    // Shares the code after the switch, which also gives the function a result for a value that no
    // case names.
    case osReadFailed:
      break;
  }
  writeFileError(path, "cannot read", file.error, error, errorSize);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

}  // namespace
}  // namespace winui

using namespace winui;

extern "C" {

// Parses before taking the table lock, so a long parse does not hold up other users of the table.
// The input may be freed after the call: the stored texts are in the parser's pool and the name is
// copied.
HMODULE winuiLoadResourceText(const char* name, const char* text, size_t length, char* error,
                              size_t errorSize) {
  ResourceData* data = nullptr;
  ParseResult result = parseResourceText(name, text, length, &data, error, errorSize);
  if (result != ParseResult::kOk) {
    SetLastError(result == ParseResult::kOutOfMemory ? ERROR_NOT_ENOUGH_MEMORY
                                                     : ERROR_INVALID_DATA);
    return nullptr;
  }
  ModuleSlot init;
  init.kind = ModuleKind::kResource;
  init.resources = data;
  init.path = copyText(name != nullptr ? name : "");
  HMODULE module = nullptr;
  // A failed copy of the name and a failed add both leave module null and share the cleanup below.
  if (init.path != nullptr) {
    std::lock_guard<std::mutex> guard(moduleTableLock());
    module = addModuleLocked(init);
  }
  if (module == nullptr) {
    // The slot never entered the table, so the path and the parsed data still belong to this
    // function.
    std::free(init.path);
    freeResourceData(data);
    if (error != nullptr && errorSize > 0) {
      std::snprintf(error, errorSize, "%s:0: out of memory", name != nullptr ? name : "(text)");
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return module;
}

HMODULE winuiLoadResourceFile(const char* path, char* error, size_t errorSize) {
  // Cleared first so that a caller's buffer holds no old message after a success.
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  if (path == nullptr || path[0] == '\0') {
    if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "(none):0: no path");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  char* text = nullptr;
  size_t length = 0;
  if (!readWholeFile(path, &text, &length, error, errorSize)) return nullptr;
  HMODULE module = winuiLoadResourceText(path, text, length, error, errorSize);
  // Freed whether or not the load succeeded, since nothing in the module points into it.
  std::free(text);
  return module;
}

BOOL winuiFreeResourceFile(HMODULE module) {
  ModuleSlot released;
  {
    // Finding and removing happen under one lock, so two calls with the same handle cannot both
    // release the module. The memory is freed after the lock is dropped, from the copy in
    // released.
    std::lock_guard<std::mutex> guard(moduleTableLock());
    if (findModuleLocked(module, ModuleKind::kResource) == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    removeModuleLocked(module, &released);
  }
  std::free(released.path);
  freeResourceData(released.resources);
  return TRUE;
}

// The lock ends with the return but the pointer leads into the module's own data, so the caller
// must keep the module loaded while using the template.
const DialogTemplate* winuiFindDialogTemplate(HMODULE resourceModule, int id) {
  std::lock_guard<std::mutex> guard(moduleTableLock());
  ModuleSlot* slot = findModuleLocked(resourceModule, ModuleKind::kResource);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const DialogTemplate* dialog = findResourceDialog(slot->resources, id);
  if (dialog == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return dialog;
}

}  // extern "C"

extern "C" int winuiResourceModuleCount(void) {
  // The lock keeps slots from being added or removed during the count; slots of other kinds are
  // passed over.
  std::lock_guard<std::mutex> lock(winui::moduleTableLock());
  int count = 0;
  for (size_t i = 0; i < winui::moduleSlotCount(); ++i)
    if (winui::moduleSlotAt(i)->kind == winui::ModuleKind::kResource) ++count;
  return count;
}
