// The installer variants: family detection from the bound table's library, the request's
// configuration mode, the files of each mode, and the adapters of the table.
#include "kqutl16/installer_variant.h"

#include <dlfcn.h>
#include <limits.h>
#include <odbcinst.h>
#include <pwd.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "installer_adapt.h"
#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "profile_error.h"
#include "profile_path.h"
#include "profile_text.h"

namespace {

constexpr BOOL kFalse = 0;
constexpr BOOL kTrue = 1;

using IniPathFunction = BOOL (*)(char* path, BOOL verify);
using SetConfigModeFunction = BOOL (*)(UWORD mode);

// What is known of the installer library the table was last bound to.
struct Variant {
  InstallerFamily family = InstallerFamily::missing;
  std::string file;
  ProfileReader lockFreeReader = nullptr;
  IniPathFunction userIni = nullptr;
  IniPathFunction systemIni = nullptr;
  SetConfigModeFunction setConfigMode = nullptr;
  InstallerApi original{};  // the entries as bound, before adaptation
};

std::mutex variantMutex;
Variant variant;  // written at binding (under variantMutex), read by the adapters

// The running request: one at a time, on the thread of ConfigDSN.
struct Request {
  std::atomic<bool> active{false};
  UWORD mode = ODBC_BOTH_DSN;
};
Request request;

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return kqutl16::profileRealPath(path.c_str(), resolved, sizeof(resolved)) ? std::string(resolved) : path;
}

// The home directory: iODBC asks HOME first, unixODBC the account first.
std::string homeDirectory(bool environmentFirst) {
  const char* home = getenv("HOME");
  const passwd* pw = getpwuid(getuid());
  const char* account = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : nullptr;
  if (home && !*home) home = nullptr;
  const char* chosen = environmentFirst ? (home ? home : account) : (account ? account : home);
  return chosen ? chosen : "";
}

Variant detect(const InstallerApi& table) {
  Variant found;
  found.original = table;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(table.SQLValidDSN), &info) == 0 || !info.dli_fname) return found;
  std::string file = info.dli_fname;
  std::string name = file.substr(file.rfind('/') + 1);
  if (name.find("odbcinst") == std::string::npos) return found;  // the table's own stubs
  found.file = file;
  // Already loaded (the table points into it): this only takes a handle, kept for the
  // life of the process like the table's own.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
  auto symbol = [library](const char* symbolName) { return library ? dlsym(library, symbolName) : nullptr; };
  found.setConfigMode = reinterpret_cast<SetConfigModeFunction>(symbol("SQLSetConfigMode"));
  if (name.find("iodbcinst") != std::string::npos) {
    found.family = InstallerFamily::iodbc;
    return found;
  }
  // The table's resolvers fail (as stubs) where the installer lacks them.
  found.userIni = table._odbcinst_UserINI;
  found.systemIni = table._odbcinst_SystemINI;
  found.lockFreeReader = reinterpret_cast<ProfileReader>(symbol("__SQLGetPrivateProfileStringNL"));
  found.family = found.lockFreeReader ? InstallerFamily::unixOdbcConfigLock : InstallerFamily::unixOdbc;
  return found;
}

Variant currentVariant() {
  installerBound();
  std::lock_guard<std::mutex> hold(variantMutex);
  return variant;
}

// --- Files -----------------------------------------------------------------------------

std::string odbcIniPath(const Variant& v, UWORD mode) {
  bool system = mode == ODBC_SYSTEM_DSN;
  if (v.family == InstallerFamily::iodbc) {
    const char* file = getenv(system ? "SYSODBCINI" : "ODBCINI");
    if (file && *file) return file;
    if (system) return "/etc/odbc.ini";
    std::string home = homeDirectory(true);
    return home.empty() ? std::string() : home + "/.odbc.ini";
  }
  IniPathFunction resolve = system ? v.systemIni : v.userIni;
  if (resolve) {
    std::vector<char> path(kInstallerPathSize, '\0');
    if (resolve(path.data(), kFalse) && path[0] == '/') return path.data();
  }
  // No resolver exported: the rules of unixODBC's documentation.
  if (system) {
    const char* dir = getenv("ODBCSYSINI");
    return std::string(dir && *dir ? dir : "/etc") + "/odbc.ini";
  }
  if (const char* file = getenv("ODBCINI"); file && *file) return file;
  std::string home = homeDirectory(false);
  return home.empty() ? std::string() : home + "/.odbc.ini";
}

// --- The mode without the lock (unixODBC 2.3.13+) -------------------------------------

std::atomic<unsigned> probeCounter{0};

// A default text no earlier read used: the installer's read cache compares the default,
// so a read with it is always answered from the file.
std::string freshDefault() {
  return "\x01hyv-probe-" + std::to_string(getpid()) + "-" + std::to_string(probeCounter.fetch_add(1));
}

// The sections of a parsed profile that hold at least one entry, by the installer's
// reading rules.
std::vector<std::string> sectionsWithEntries(const kqutl16::ProfileText& text) {
  std::vector<std::string> names;
  for (size_t i = 0; i < text.sectionCount; ++i) {
    const kqutl16::ProfileSection& section = text.sections[i];
    size_t pos = section.body;
    kqutl16::ProfileLine line;
    bool hasEntry = false;
    while (!hasEntry && kqutl16::profileTextNextLine(text, section.end, &pos, &line))
      hasEntry = line.kind == kqutl16::ProfileLine::entry;
    if (hasEntry) names.emplace_back(text.bytes + section.nameStart, section.nameLength);
  }
  return names;
}

// The same of the file at path (none when it is missing or unreadable); false when it
// cannot be read for lack of memory.
bool sectionsWithEntriesOfFile(const std::string& path, std::vector<std::string>* names) {
  kqutl16::ProfileText text;
  struct stat status;
  bool exists = false;
  int why = kqutl16::profileTextLoad(path.c_str(), &text, &status, &exists);
  if (why == ENOMEM) return false;
  if (why == 0) *names = sectionsWithEntries(text);
  kqutl16::profileTextFree(&text);
  return true;
}

int outOfMemory(ProfileStoreError* error) {
  kqutl16::profileError(error, ODBC_ERROR_OUT_OF_MEM, "Out of memory: the configuration mode cannot be told");
  return -1;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

// Whether the reader's "ODBC.INI" (the file of the current mode) has entries in section.
// One read, answered from the file (a fresh default defeats the installer's cache).
bool seenInModeFile(ProfileReader reader, const std::string& section) {
  char keys[64];
  std::string fallback = freshDefault();
  return reader(section.c_str(), nullptr, fallback.c_str(), keys, sizeof(keys), "ODBC.INI") > 0;
}

// A section with entries that the first list has and the second has not, or "".
std::string onlyIn(const std::vector<std::string>& these, const std::vector<std::string>& those) {
  for (const std::string& name : these)
    if (!listed(those, name)) return name;
  return "";
}

// Which of the two files the reader's "ODBC.INI" is, told by watching which of them the
// reader opens (inotify on their directories) while it answers one read that its cache
// cannot answer. Nothing is written. A read of the other file by another program at
// the same moment makes a look ambiguous: it is then repeated (bounded). -1 when
// inotify is not available or the answer stays ambiguous.
int watchWhichFileIsOpened(ProfileReader reader, const std::string& userFile, const std::string& systemFile) {
  auto split = [](const std::string& path, std::string* dir, std::string* name) {
    size_t slash = path.rfind('/');
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  };
  // The reader opens the files through any links; the events name the files themselves.
  std::string userDir, userName, systemDir, systemName;
  split(realPath(userFile), &userDir, &userName);
  split(realPath(systemFile), &systemDir, &systemName);
  int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) return -1;
  int userWatch = inotify_add_watch(watcher, userDir.c_str(), IN_OPEN);
  int systemWatch = inotify_add_watch(watcher, systemDir.c_str(), IN_OPEN);
  int decided = -1;
  bool bothEveryTime = userWatch >= 0 && systemWatch >= 0;
  for (int attempt = 0; attempt < 20 && decided < 0 && userWatch >= 0 && systemWatch >= 0; ++attempt) {
    alignas(inotify_event) char events[4096];
    while (read(watcher, events, sizeof(events)) > 0) {
    }  // opens before this look do not count
    char keys[64];
    std::string fresh = freshDefault();
    (void)reader(fresh.c_str(), nullptr, fresh.c_str(), keys, sizeof(keys), "ODBC.INI");
    bool userOpened = false, systemOpened = false;
    ssize_t got;
    while ((got = read(watcher, events, sizeof(events))) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const char* name = event->len ? event->name : "";
        if (event->wd == userWatch && userName == name) userOpened = true;
        if (event->wd == systemWatch && systemName == name) systemOpened = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (userOpened != systemOpened) decided = userOpened ? ODBC_USER_DSN : ODBC_SYSTEM_DSN;
    if (!userOpened || !systemOpened) bothEveryTime = false;
  }
  close(watcher);
  // The reader opens both files in the mode that searches both, which writes the user's
  // file. (Another program's opens only add to what a look sees, so a look that saw one
  // file alone decides.)
  if (decided < 0 && bothEveryTime) decided = ODBC_USER_DSN;
  return decided;
}

// Which of the two files the reader's "ODBC.INI" is; -1 (error filled in) when that
// cannot be told. Decided without writing any file: by the file the reader opens, else
// (no inotify) by a section with entries that only one of the files has.
int lookWhichFileIsSeen(const Variant& v, const std::string& userFile, const std::string& systemFile,
                        ProfileStoreError* error) {
  int watched = watchWhichFileIsOpened(v.lockFreeReader, userFile, systemFile);
  if (watched >= 0) return watched;
  std::vector<std::string> userSections, systemSections;
  if (!sectionsWithEntriesOfFile(userFile, &userSections) || !sectionsWithEntriesOfFile(systemFile, &systemSections))
    return outOfMemory(error);
  if (std::string mine = onlyIn(userSections, systemSections); !mine.empty())
    return seenInModeFile(v.lockFreeReader, mine) ? ODBC_USER_DSN : ODBC_SYSTEM_DSN;
  if (std::string theirs = onlyIn(systemSections, userSections); !theirs.empty())
    return seenInModeFile(v.lockFreeReader, theirs) ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
  kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED,
                        "the installer's reader could not be watched and the user's and the system's "
                        "file hold the same data sources");
  return -1;
}

// Whether two paths name one file (the same real path, or links to one inode).
bool sameFile(const std::string& a, const std::string& b) {
  if (realPath(a) == realPath(b)) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

UWORD modeFromSearchVariable() {
  const char* search = getenv("ODBCSEARCH");
  if (!search) return 0xFFFF;
  if (std::strcmp(search, "ODBC_SYSTEM_DSN") == 0) return ODBC_SYSTEM_DSN;
  if (std::strcmp(search, "ODBC_USER_DSN") == 0) return ODBC_USER_DSN;
  if (std::strcmp(search, "ODBC_BOTH_DSN") == 0) return ODBC_BOTH_DSN;
  return 0xFFFF;
}

// The mode inside SQLConfigDataSource: USER for add / configure / remove, SYSTEM for the
// system requests (both arrive as 1-3), unless ODBCSEARCH says otherwise. "Both" reads
// the user's file first and writes it, so it is taken as USER.
int decideModeWithoutLock(const Variant& v, ProfileStoreError* error) {
  if (UWORD searched = modeFromSearchVariable(); searched != 0xFFFF)
    return searched == ODBC_SYSTEM_DSN ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
  std::string userFile = odbcIniPath(v, ODBC_USER_DSN);
  std::string systemFile = odbcIniPath(v, ODBC_SYSTEM_DSN);
  if (userFile.empty()) return ODBC_SYSTEM_DSN;
  if (systemFile.empty() || sameFile(userFile, systemFile)) return ODBC_USER_DSN;
  // The installer's reader would block on a FIFO and fail on a directory: neither file
  // may be anything but a regular file (or missing) for the look.
  for (const std::string* file : {&userFile, &systemFile}) {
    struct stat kind;
    std::string real = realPath(*file);
    if (stat(real.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode)) {
      kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "%s is not a regular file", real.c_str());
      return -1;
    }
  }
  return lookWhichFileIsSeen(v, userFile, systemFile, error);
}

// --- Adapters ----------------------------------------------------------------------------

bool inRequest() { return request.active.load(std::memory_order_acquire); }

const InstallerApi& original() { return variant.original; }

// unixODBC 2.3.13+: within a request nothing may take the configuration lock. The path
// of the request's file, "" when it cannot be resolved (nor allocated: the adapters are
// called like the installer's functions and throw nothing).
std::string requestOdbcIni() {
  try {
    return odbcIniPath(variant, request.mode);
  } catch (...) {
    return std::string();
  }
}

bool namesOdbcinst(LPCSTR file) { return std::strstr(file, "odbcinst") || std::strstr(file, "ODBCINST"); }

int lockFreeGetProfile(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, int size, LPCSTR file) {
  if (!inRequest()) return original().SQLGetPrivateProfileString(section, key, fallback, out, size, file);
  return variant.lockFreeReader(section, key, fallback, out, size, file);
}

// Inside a request the recorded mode (unixODBC 2.3.13+ has no lock-free reader of it;
// iODBC resets it after its first call), otherwise the installer's.
BOOL lockFreeGetConfigMode(UWORD* mode) {
  if (!inRequest()) return original().SQLGetConfigMode(mode);
  if (!mode) return kFalse;
  *mode = request.mode;
  return kTrue;
}

BOOL lockFreeWriteProfile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!inRequest() || !file || file[0] == '/' || namesOdbcinst(file))
    return original().SQLWritePrivateProfileString(section, key, value, file);
  if (!file[0]) return kFalse;
  std::string path = requestOdbcIni();
  return !path.empty() && original().SQLWritePrivateProfileString(section, key, value, path.c_str());
}

BOOL lockFreeRemoveDSN(LPCSTR dsn) {
  if (!inRequest()) return original().SQLRemoveDSNFromIni(dsn);
  if (!dsn || !dsn[0]) return kFalse;
  std::string path = requestOdbcIni();
  return !path.empty() && original().SQLWritePrivateProfileString(dsn, nullptr, nullptr, path.c_str());
}

// As the installer does it: the section goes first, then it is written anew with Driver.
BOOL lockFreeWriteDSN(LPCSTR dsn, LPCSTR driver) {
  if (!inRequest()) return original().SQLWriteDSNToIni(dsn, driver);
  lockFreeRemoveDSN(dsn);
  if (!dsn || !dsn[0]) return kFalse;
  bool isDefault = strcasecmp(dsn, "DEFAULT") == 0;
  if (!isDefault && (!driver || !driver[0])) return kFalse;
  if (!original().SQLValidDSN(dsn)) return kFalse;
  if (!driver) return kTrue;
  std::string path = requestOdbcIni();
  return !path.empty() && original().SQLWritePrivateProfileString(dsn, "Driver", driver, path.c_str());
}

// iODBC: the recorded mode is set again before each call that depends on it.
void restoreMode() {
  if (inRequest() && variant.setConfigMode) variant.setConfigMode(request.mode);
}
int iodbcGetProfile(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, int size, LPCSTR file) {
  restoreMode();
  return original().SQLGetPrivateProfileString(section, key, fallback, out, size, file);
}
BOOL iodbcWriteProfile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  restoreMode();
  return original().SQLWritePrivateProfileString(section, key, value, file);
}
BOOL iodbcRemoveDSN(LPCSTR dsn) {
  restoreMode();
  return original().SQLRemoveDSNFromIni(dsn);
}
BOOL iodbcWriteDSN(LPCSTR dsn, LPCSTR driver) {
  restoreMode();
  return original().SQLWriteDSNToIni(dsn, driver);
}
// iODBC has neither unixODBC's file resolvers nor its read cache: entries that the
// binding filled from unixODBC's library must not stand in for them.
BOOL iodbcHasNoResolver(char* path, BOOL) {
  if (path) path[0] = '\0';
  return kFalse;
}
void iodbcHasNoCache() {}


}  // namespace

namespace kqutl16 {

void adaptInstallerTable(InstallerApi& table) {
  Variant found = detect(table);
  {
    std::lock_guard<std::mutex> hold(variantMutex);
    variant = found;
  }
  if (found.family == InstallerFamily::unixOdbcConfigLock) {
    table.SQLGetPrivateProfileString = lockFreeGetProfile;
    table.SQLGetConfigMode = lockFreeGetConfigMode;
    table.SQLWritePrivateProfileString = lockFreeWriteProfile;
    table.SQLRemoveDSNFromIni = lockFreeRemoveDSN;
    table.SQLWriteDSNToIni = lockFreeWriteDSN;
  } else if (found.family == InstallerFamily::iodbc) {
    table.SQLGetPrivateProfileString = iodbcGetProfile;
    table.SQLGetConfigMode = lockFreeGetConfigMode;
    table.SQLWritePrivateProfileString = iodbcWriteProfile;
    table.SQLRemoveDSNFromIni = iodbcRemoveDSN;
    table.SQLWriteDSNToIni = iodbcWriteDSN;
    table._odbcinst_UserINI = iodbcHasNoResolver;
    table._odbcinst_SystemINI = iodbcHasNoResolver;
    table.clearIniCache = iodbcHasNoCache;
  }
}

}  // namespace kqutl16

// Without a copy of the variant (whose file name would be allocated): the family is
// asked on the request path, where nothing may throw.
InstallerFamily installerFamily() {
  installerBound();
  std::lock_guard<std::mutex> hold(variantMutex);
  return variant.family;
}

bool installerLibraryFile(char* out, size_t size) {
  if (!out || size == 0) return false;
  std::string file = currentVariant().file;
  if (file.size() >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, file.c_str(), file.size() + 1);
  return true;
}

// The request's start; an allocation that fails on the way throws.
bool beginRequest(ProfileStoreError* error) {
  *error = ProfileStoreError{};
  Variant v = currentVariant();
  UWORD mode = ODBC_BOTH_DSN;
  bool record = true;
  if (v.family == InstallerFamily::unixOdbcConfigLock) {
    int decided = decideModeWithoutLock(v, error);
    if (decided < 0) {
      if (error->code == 0) error->code = ODBC_ERROR_REQUEST_FAILED;
      char reason[sizeof(error->message)];
      std::snprintf(reason, sizeof(reason), "%s", error->message);
      std::snprintf(error->message, sizeof(error->message),
                    "Cannot tell whether this is a user or a system data source%s%.560s", reason[0] ? ": " : "",
                    reason);
      return false;
    }
    mode = static_cast<UWORD>(decided);
  } else if (v.family == InstallerFamily::iodbc) {
    if (!v.original.SQLGetConfigMode(&mode)) mode = ODBC_BOTH_DSN;
  } else {
    record = false;  // the installer's own mode stays right for the whole request
  }
  request.mode = mode;
  request.active.store(record, std::memory_order_release);
  return true;
}

bool installerRequestBegin(ProfileStoreError* error) {
  try {
    return beginRequest(error);
  } catch (...) {
    error->code = ODBC_ERROR_OUT_OF_MEM;
    std::snprintf(error->message, sizeof(error->message), "Out of memory: the configuration mode cannot be told");
    request.active.store(false, std::memory_order_release);
    return false;
  }
}

void installerRequestEnd() { request.active.store(false, std::memory_order_release); }

bool installerInRequest() { return inRequest(); }

bool installerOdbcIniPath(UWORD mode, char* out, size_t size) {
  if (!out || size == 0) return false;
  std::string path = odbcIniPath(currentVariant(), mode);
  if (path.empty() || path.size() >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

ProfileReader installerLockFreeReader() { return currentVariant().lockFreeReader; }
