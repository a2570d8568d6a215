// wvGetTranslator: the registered translators of "ODBCINST.INI", offered in the
// dialog manager's translator dialog, with SQLGetTranslator's results.
#include "kqutl16/translator.h"

#include <algorithm>
#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"
#include "winui/translator_dialog.h"

namespace {

constexpr const char* kTranslatorsSection = "ODBC Translators";
constexpr const char* kInstallerFile = "ODBCINST.INI";
constexpr size_t kPathBufferSize = 1024;  // the installer keeps values below about 1000 bytes

// The keys of [ODBC Translators] as a NUL-separated list ending in a double NUL, in a
// ramAlloc block; null when out of memory.
char* readTranslatorNames() {
  for (size_t size = 4096; size <= (size_t{1} << 20); size *= 4) {
    char* buffer = static_cast<char*>(ramAllocZ(size));
    if (!buffer) return nullptr;
    int got = installer().SQLGetPrivateProfileString(kTranslatorsSection, nullptr, "", buffer,
                                                     static_cast<int>(size), kInstallerFile);
    if (got < 0) got = 0;
    if (static_cast<size_t>(got) < size - 2) {
      buffer[got] = '\0';
      buffer[got + 1] = '\0';
      return buffer;
    }
    ramFree(buffer);
  }
  // An absurdly long list: offer none rather than a cut one.
  char* empty = static_cast<char*>(ramAllocZ(2));
  return empty;
}

// What the dialog offers, in ramAlloc blocks released by the destructor.
struct TranslatorList {
  char* names = nullptr;          // the key list
  char* paths = nullptr;          // count slots of kPathBufferSize bytes
  WinuiTranslatorChoice* choices = nullptr;
  int count = 0;
  ~TranslatorList() {
    ramFree(choices);
    ramFree(paths);
    ramFree(names);
  }
};

// Reads the registrations that can be returned whole in the caller's buffers.
bool loadTranslators(TranslatorList* list, WORD nameMax, WORD pathMax) {
  list->names = readTranslatorNames();
  if (!list->names) return false;
  size_t total = 0;
  for (const char* n = list->names; *n; n += std::strlen(n) + 1) ++total;
  if (total == 0) return true;
  list->paths = static_cast<char*>(ramAllocZ(total * kPathBufferSize));
  list->choices = static_cast<WinuiTranslatorChoice*>(ramAllocZ(total * sizeof(WinuiTranslatorChoice)));
  if (!list->paths || !list->choices) return false;
  size_t slot = 0;
  for (const char* n = list->names; *n; n += std::strlen(n) + 1, ++slot) {
    char* path = list->paths + slot * kPathBufferSize;
    int got = installer().SQLGetPrivateProfileString(n, "Translator", "", path, static_cast<int>(kPathBufferSize),
                                                     kInstallerFile);
    path[kPathBufferSize - 1] = '\0';
    if (got <= 0 || path[0] == '\0') continue;
    if (std::strlen(n) >= nameMax || std::strlen(path) >= pathMax) continue;
    list->choices[list->count].name = n;
    list->choices[list->count].path = path;
    ++list->count;
  }
  return true;
}

}  // namespace

BOOL wvGetTranslator(HWND window, LPSTR name, WORD nameMax, WORD* nameOut, LPSTR path, WORD pathMax,
                     WORD* pathOut, DWORD* option) {
  if (!name || !nameOut || !path || !pathOut || !option || nameMax == 0 || pathMax == 0) return FALSE;
  TranslatorList list;
  if (!loadTranslators(&list, nameMax, pathMax)) return FALSE;

  // The preselected name: the bytes the caller says it passed, within its buffer.
  char given[256];
  size_t givenLength = std::min<size_t>({*nameOut, static_cast<size_t>(nameMax - 1), sizeof(given) - 1});
  givenLength = strnlen(name, givenLength);
  std::memcpy(given, name, givenLength);
  given[givenLength] = '\0';

  int chosen = -1;
  DWORD chosenOption = *option;
  if (winuiTranslatorDialog(window, list.choices, list.count, given, &chosen, &chosenOption) != IDOK) return FALSE;
  if (chosen < 0 || chosen >= list.count) {
    name[0] = '\0';
    path[0] = '\0';
    *nameOut = 0;
    *pathOut = 0;
    *option = 0;
    return TRUE;
  }
  strCopy(name, nameMax, list.choices[chosen].name);
  strCopy(path, pathMax, list.choices[chosen].path);
  *nameOut = static_cast<WORD>(std::strlen(name));
  *pathOut = static_cast<WORD>(std::strlen(path));
  *option = chosenOption;
  return TRUE;
}
