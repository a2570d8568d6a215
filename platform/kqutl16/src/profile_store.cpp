// The profile store: open (resolve, lock, read, parse), lookups over the parse and the
// staged changes, and the commit that writes the parsed bytes back with only the
// changed sections rebuilt.
#include "kqutl16/profile_store.h"
#include "profile_error.h"

#include <fcntl.h>
#include <limits.h>
#include <odbcinst.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/ram.h"
#include "profile_commit.h"
#include "profile_journal.h"
#include "profile_lock.h"
#include "profile_path.h"
#include "profile_store_file_system.h"
#include "profile_text.h"

using kqutl16::ProfileLine;
using kqutl16::ProfileSection;
using kqutl16::ProfileText;

namespace {

// One line of a section that is being changed: either bytes of the parsed text or a
// line of our own (owned, ramAlloc).
struct StagedLine {
  const char* text;
  size_t length;  // including the line end, if any
  bool owned;
  bool entry;
  size_t keyOffset, keyLength;  // entry only, relative to text
};

// A section that differs from the parsed text: changed, renamed, removed or new.
struct StagedSection {
  long original;  // index of the parsed section, -1 for a new one
  char* name;     // owned when renamed or new; else null (the parsed name stands)
  size_t nameLength;
  bool removed;
  const char* eol;    // line end of the lines we add: that of the section's header
  StagedLine* lines;  // null until the body is first changed
  size_t lineCount, lineCapacity;
};

}  // namespace

namespace {

// What the store expects to find at its path when it commits: the file it read (or the
// one it last wrote), told by its status and its bytes.
struct Identity {
  bool exists;
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;
  bool asRead;        // the bytes are those of the store's parse
  unsigned long long hash;  // else: their hash (chunkHash over kCheckChunk chunks)
};

// A change as the caller asked for it, kept so that it can be made again on a new read
// of the file when another program changed the file under the request.
struct Operation {
  enum Kind { set, removeSection, renameSection, removeKey, repairLayout } kind;
  char* first;   // the section (rename: from)
  char* second;  // the key (rename: to)
  char* third;   // the value
};

}  // namespace

// The last section lookup of a store: a request looks up and sets many keys of one
// section, and each lookup would otherwise compare the name with every section of the
// file. Forgotten whenever the staged sections change (added, removed, renamed).
struct SectionLookup {
  bool valid;
  char name[128];  // names that do not fit are not remembered
  size_t nameLength;
  bool found;
  long stagedIndex;  // into the store's staged sections, -1 for none
  long original;
};

struct ProfileStore {
  const OsFileSystem* fs;  // every file operation of the store goes through it
  char path[PATH_MAX];
  int lock;
  bool viaInstaller;
  bool exists;
  struct stat original;
  ProfileText text;
  const char* eol;  // line end of lines we add: that of the file's first line
  StagedSection* staged;
  size_t stagedCount, stagedCapacity;
  Identity expected;
  bool spacedEntries;  // entries written as "Key = value", as iODBC writes them
  Operation* operations;
  size_t operationCount, operationCapacity;
  SectionLookup lookup;
};

namespace {

void clearError(ProfileStoreError* error) {
  error->code = 0;
  error->message[0] = '\0';
  error->failure = profileFailureOther;
}

void outOfMemory(ProfileStoreError* error, const char* path) {
  kqutl16::profileError(error, ODBC_ERROR_OUT_OF_MEM, "Out of memory while reading %s", path);
}

const char* sectionName(const ProfileStore* store, long original, size_t* length) {
  const ProfileSection& s = store->text.sections[original];
  *length = s.nameLength;
  return store->text.bytes + s.nameStart;
}

const char* currentName(const ProfileStore* store, const StagedSection& staged, size_t* length) {
  if (staged.name) {
    *length = staged.nameLength;
    return staged.name;
  }
  return sectionName(store, staged.original, length);
}

StagedSection* stagedFor(ProfileStore* store, long original) {
  for (size_t i = 0; i < store->stagedCount; ++i)
    if (store->staged[i].original == original) return &store->staged[i];
  return nullptr;
}

void forgetLookup(ProfileStore* store) { store->lookup.valid = false; }

bool scanForSection(const ProfileStore* store, const char* name, size_t nameLength, StagedSection** staged,
                    long* original);

// The first section of that name as the file would read after a commit: a staged one
// (returned in *staged) or a parsed one (its index). False when there is none.
bool findSection(const ProfileStore* store, const char* name, StagedSection** staged, long* original) {
  size_t nameLength = std::strlen(name);
  auto* self = const_cast<ProfileStore*>(store);
  SectionLookup& last = self->lookup;
  if (last.valid && kqutl16::profileNamesEqual(last.name, last.nameLength, name, nameLength)) {
    *staged = last.stagedIndex >= 0 ? &self->staged[last.stagedIndex] : nullptr;
    *original = last.original;
    return last.found;
  }
  *staged = nullptr;
  *original = -1;
  const bool found = scanForSection(store, name, nameLength, staged, original);
  if (nameLength < sizeof(last.name)) {
    std::memcpy(last.name, name, nameLength);
    last.nameLength = nameLength;
    last.found = found;
    last.stagedIndex = *staged ? static_cast<long>(*staged - self->staged) : -1;
    last.original = *original;
    last.valid = true;
  }
  return found;
}

bool scanForSection(const ProfileStore* store, const char* name, size_t nameLength, StagedSection** staged,
                    long* original) {
  auto* self = const_cast<ProfileStore*>(store);
  for (size_t i = 0; i < store->text.sectionCount; ++i) {
    StagedSection* s = store->stagedCount ? stagedFor(self, static_cast<long>(i)) : nullptr;
    size_t length = 0;
    const char* current = s ? currentName(store, *s, &length) : sectionName(store, static_cast<long>(i), &length);
    if ((!s || !s->removed) && kqutl16::profileNamesEqual(current, length, name, nameLength)) {
      *staged = s;
      *original = static_cast<long>(i);
      return true;
    }
  }
  for (size_t i = 0; i < store->stagedCount; ++i) {
    StagedSection& s = store->staged[i];
    if (s.original < 0 && !s.removed && kqutl16::profileNamesEqual(s.name, s.nameLength, name, nameLength)) {
      *staged = &s;
      *original = -1;
      return true;
    }
  }
  return false;
}

bool growArray(void** block, size_t* capacity, size_t count, size_t elementSize) {
  if (count < *capacity) return true;
  size_t more = *capacity ? *capacity * 2 : 16;
  if (ramResize(block, more * elementSize) != 0) return false;
  *capacity = more;
  return true;
}

// Adds a staged section (lines not yet read). Null when out of memory.
StagedSection* addStaged(ProfileStore* store, long original, const char* name) {
  forgetLookup(store);
  void* block = store->staged;
  if (!growArray(&block, &store->stagedCapacity, store->stagedCount, sizeof(StagedSection))) return nullptr;
  store->staged = static_cast<StagedSection*>(block);
  StagedSection s{};
  s.original = original;
  s.eol = store->eol;
  if (original >= 0) {
    const ProfileSection& section = store->text.sections[original];
    if (section.body - section.header >= 2 && store->text.bytes[section.body - 2] == '\r') s.eol = "\r\n";
    else if (section.body > section.header && store->text.bytes[section.body - 1] == '\n') s.eol = "\n";
  }
  if (name) {
    s.nameLength = std::strlen(name);
    s.name = static_cast<char*>(ramAlloc(s.nameLength + 1));
    if (!s.name) return nullptr;
    std::memcpy(s.name, name, s.nameLength + 1);
  }
  store->staged[store->stagedCount] = s;
  return &store->staged[store->stagedCount++];
}

bool insertLine(StagedSection* s, size_t at, const StagedLine& line) {
  void* block = s->lines;
  if (!growArray(&block, &s->lineCapacity, s->lineCount, sizeof(StagedLine))) return false;
  s->lines = static_cast<StagedLine*>(block);
  std::memmove(s->lines + at + 1, s->lines + at, (s->lineCount - at) * sizeof(StagedLine));
  s->lines[at] = line;
  ++s->lineCount;
  return true;
}

// Makes the body of a parsed section editable: its lines, pointing into the text. On
// failure the section stays unread.
bool readLines(ProfileStore* store, StagedSection* s) {
  if (s->lines || s->original < 0) return true;
  const ProfileSection& section = store->text.sections[s->original];
  ProfileLine line;
  for (size_t pos = section.body; kqutl16::profileTextNextLine(store->text, section.end, &pos, &line);) {
    StagedLine staged{store->text.bytes + line.start, line.length, false, line.kind == ProfileLine::entry,
                      line.keyStart - line.start, line.keyLength};
    if (!insertLine(s, s->lineCount, staged)) {
      ramFree(s->lines);  // no line is owned yet
      s->lines = nullptr;
      s->lineCount = s->lineCapacity = 0;
      return false;
    }
  }
  // A section without body lines still needs a non-null array to count as read.
  if (!s->lines) {
    void* block = nullptr;
    if (!growArray(&block, &s->lineCapacity, 0, sizeof(StagedLine))) return false;
    s->lines = static_cast<StagedLine*>(block);
  }
  return true;
}

bool hasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// What the installer could not read back as written: a name or value with a line
// break, a key that a reader would not see as this key, a section name with ']'.
bool writable(const char* section, const char* key, const char* value) {
  if (!section || !*section || hasLineBreak(section) || std::strchr(section, ']')) return false;
  if (!key) return true;
  if (!*key || hasLineBreak(key) || std::strchr(key, '=') || key[0] == '[' || key[0] == '#' ||
      key[0] == ';' || kqutl16::profileIsBlank(key[0]) || kqutl16::profileIsBlank(key[std::strlen(key) - 1]))
    return false;
  return value && !hasLineBreak(value);
}

void freeStaged(StagedSection* s) {
  for (size_t i = 0; i < s->lineCount; ++i)
    if (s->lines[i].owned) ramFree(const_cast<char*>(s->lines[i].text));
  ramFree(s->lines);
  ramFree(s->name);
}

char* copyText(const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(ramAlloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

void freeOperation(Operation* operation) {
  ramFree(operation->first);
  ramFree(operation->second);
  ramFree(operation->third);
}

Identity identityOf(const struct stat& status, bool exists) {
  Identity identity{};
  identity.exists = exists;
  if (!exists) return identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = status.st_size;
  identity.modified = status.st_mtim;
  identity.changed = status.st_ctim;
  identity.asRead = true;
  return identity;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameStatus(const Identity& identity, const struct stat& status) {
  return identity.device == status.st_dev && identity.inode == status.st_ino && identity.size == status.st_size &&
         sameTime(identity.modified, status.st_mtim) && sameTime(identity.changed, status.st_ctim);
}

// (Re)reads the store's file (from fd when >= 0, else from its path), guarded against a
// file caught mid-rewrite. expected is what a commit must then find at the path: the
// file as read, unless given. False with error filled in; the text is then empty.
// The file as the last commit of ours left it, kept in the lock file (which holds
// nothing else): a file that still is that one was written whole, under the lock.
struct CommitRecord {
  char mark[8];
  unsigned long long device, inode, size;
  long long modifiedSeconds, modifiedNanoseconds;
};
constexpr char kRecordMark[8] = {'h', 'y', 'v', 'c', 'm', 't', '1', '\n'};

CommitRecord recordOf(const struct stat& status) {
  CommitRecord record{};
  std::memcpy(record.mark, kRecordMark, sizeof(kRecordMark));
  record.device = status.st_dev;
  record.inode = status.st_ino;
  record.size = static_cast<unsigned long long>(status.st_size);
  record.modifiedSeconds = status.st_mtim.tv_sec;
  record.modifiedNanoseconds = status.st_mtim.tv_nsec;
  return record;
}

bool lastCommittedByUs(const OsFileSystem* fs, int lock, const struct stat& status) {
  CommitRecord stored{}, now = recordOf(status);
  size_t got = 0;
  return lock >= 0 && fs->read(fs->state, lock, &stored, sizeof(stored), 0, &got) == 0 && got == sizeof(stored) &&
         std::memcmp(&stored, &now, sizeof(stored)) == 0;
}

// Only into a lock file that is the lock file's own (one link, owned by the caller, the
// profile's owner or root): one that another user linked to a file of hers must not
// have its content changed.
void rememberCommit(const OsFileSystem* fs, int lock, const struct stat& status) {
  struct stat file;
  if (lock < 0 || fs->status(fs->state, lock, nullptr, true, &file) != 0 || file.st_nlink != 1 ||
      !(file.st_uid == geteuid() || file.st_uid == 0 || file.st_uid == status.st_uid))
    return;
  CommitRecord record = recordOf(status);
  size_t done = 0;
  (void)fs->write(fs->state, lock, &record, sizeof(record), 0, &done);
}

// A file that another program wrote moments ago may still be in the middle of its
// rewrite (a writer that truncates and rewrites in place does so in several writes):
// true when it was modified within the last kRecentMilliseconds and not by us.
constexpr long kRecentMilliseconds = 250;
bool freshlyWrittenByOthers(const OsFileSystem* fs, int lock, const struct stat& status) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long age = (static_cast<long long>(now.tv_sec) - status.st_mtim.tv_sec) * 1000 +
                  (now.tv_nsec - status.st_mtim.tv_nsec) / 1000000;
  return age < kRecentMilliseconds && !lastCommittedByUs(fs, lock, status);
}

bool sameContentStatus(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void pauseMilliseconds(long ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

bool loadText(ProfileStore* store, int fd, const Identity* expected, ProfileStoreError* error);

long millisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Reads the file until it has stayed unchanged for a while, when another program wrote
// it moments ago: such a writer may be between two of its writes, or descheduled there.
// A file that looks cut (empty, as a writer leaves it when it has just truncated it; it
// ends inside a line, or at a multiple of the block size in which the C library writes)
// must stay still longer. Bounded: about 0.5 s.
bool loadSettledText(ProfileStore* store, int fd, const Identity* expected, ProfileStoreError* error) {
  if (!loadText(store, fd, expected, error)) return false;
  if (!store->exists || !freshlyWrittenByOthers(store->fs, store->lock, store->original)) return true;
  timespec start, still;
  clock_gettime(CLOCK_MONOTONIC, &start);
  still = start;
  while (millisecondsSince(start) < 500) {
    const ProfileText& text = store->text;
    bool looksCut = text.size == 0 || text.bytes[text.size - 1] != '\n' || text.size % 4096 == 0;
    if (millisecondsSince(still) >= (looksCut ? 100 : 15)) break;
    pauseMilliseconds(2);  // a retry delay while the other program may still be writing
    struct stat now;
    bool same = store->fs->status(store->fs->state, fd, fd >= 0 ? nullptr : store->path, true, &now) == 0;
    if (same && sameContentStatus(now, store->original)) continue;
    if (!loadText(store, fd, expected, error)) return false;
    clock_gettime(CLOCK_MONOTONIC, &still);
  }
  return true;
}

bool loadText(ProfileStore* store, int fd, const Identity* expected, ProfileStoreError* error) {
  size_t sizeBefore = store->text.size;
  forgetLookup(store);  // it names sections of the parse that goes now
  kqutl16::profileTextFree(&store->text);
  store->eol = "\n";
  int why = kqutl16::profileTextLoadSettled(store->fs, store->path, fd, sizeBefore, &store->text, &store->original,
                                            &store->exists);
  if (why != 0) {
    if (why == ENOMEM) {
      outOfMemory(error, store->path);
    } else if (why == EINVAL) {
      kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "%s is not a regular file", store->path);
    } else {
      kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot read %s: %s", store->path, std::strerror(why));
    }
    return false;
  }
  store->expected = expected ? *expected : identityOf(store->original, store->exists);
  const char* firstBreak = static_cast<const char*>(std::memchr(store->text.bytes, '\n', store->text.size));
  if (firstBreak && firstBreak > store->text.bytes && firstBreak[-1] == '\r') store->eol = "\r\n";
  return true;
}

ProfileStore* openAt(const OsFileSystem* fs, const char* path, bool viaInstaller, ProfileStoreError* error) {
  auto* store = static_cast<ProfileStore*>(ramAllocZ(sizeof(ProfileStore)));
  if (!store) {
    outOfMemory(error, path);
    return nullptr;
  }
  store->fs = fs;
  store->lock = -1;
  store->viaInstaller = viaInstaller;
  store->spacedEntries = installerFamily() == InstallerFamily::iodbc;
  store->eol = "\n";
  if (!kqutl16::profileRealPath(path, store->path, sizeof(store->path))) {
    kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot open %s: %s", path, std::strerror(errno));
    ramFree(store);
    return nullptr;
  }
  // Only a regular file is a profile: nothing is locked, read or written beside a device,
  // a FIFO or a directory (no lock file is made in /dev).
  struct stat kind;
  if (fs->status(fs->state, -1, store->path, true, &kind) == 0 && !S_ISREG(kind.st_mode)) {
    kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "%s is not a regular file", store->path);
    ramFree(store);
    return nullptr;
  }
  store->lock = kqutl16::profileLockTake(fs, store->path, kqutl16::profileLockWait(), error);
  if (store->lock < 0) {
    ramFree(store);
    return nullptr;
  }
  // A writer that died in the middle of an in-place rewrite left the file's former bytes
  // in its journal: they are put back before anything is read.
  if (!viaInstaller && (!kqutl16::profileJournalRecover(fs, store->path, error) ||
                        !loadSettledText(store, -1, nullptr, error))) {
    profileStoreClose(store);
    return nullptr;
  }
  return store;
}

// --- Writing the new file -------------------------------------------------------------

struct Output {
  kqutl16::ProfileCommit commit;
  char tail[3] = {0, 0, 0};  // the last bytes written, newest last
  size_t written = 0;

  bool counting = false;  // only counts the bytes
  // A preview's bytes go to memory (ramAlloc) instead of the commit's file.
  bool toMemory = false;
  char* memory = nullptr;
  size_t memoryCapacity = 0;
  bool memoryFailed = false;

  void keep(const char* bytes, size_t length) {
    if (memoryFailed) return;
    if (written + length + 1 > memoryCapacity) {
      size_t capacity = std::max(written + length + 1, memoryCapacity * 2 + 256);
      void* block = memory;
      if (ramResize(&block, capacity) != 0) {
        memoryFailed = true;
        return;
      }
      memory = static_cast<char*>(block);
      memoryCapacity = capacity;
    }
    std::memcpy(memory + written, bytes, length);
    memory[written + length] = '\0';
  }
  void put(const char* bytes, size_t length) {
    if (length == 0) return;
    if (toMemory) keep(bytes, length);
    else if (!counting) kqutl16::profileCommitWrite(&commit, bytes, length);
    for (size_t i = length > 3 ? length - 3 : 0; i < length; ++i) {
      tail[0] = tail[1];
      tail[1] = tail[2];
      tail[2] = bytes[i];
    }
    written += length;
  }
  bool endsLine() const { return written == 0 || tail[2] == '\n'; }
  // Empty, or the last line is an empty one.
  bool endsBlankLine() const {
    if (written == 0) return true;
    if (tail[2] != '\n') return false;
    return (written >= 2 && tail[1] == '\n') || (written >= 3 && tail[1] == '\r' && tail[0] == '\n');
  }
  void finishLine(const char* eol) {
    if (!endsLine()) put(eol, std::strlen(eol));
  }
};

void writeHeader(Output* out, const char* name, size_t length, const char* eol) {
  out->put("[", 1);
  out->put(name, length);
  out->put("]", 1);
  out->put(eol, std::strlen(eol));
}

void writeStaged(const ProfileStore* store, const StagedSection& s, Output* out) {
  if (s.removed) return;
  const ProfileText& text = store->text;
  if (s.original >= 0) {
    const ProfileSection& section = text.sections[s.original];
    if (s.name) {
      // Renamed: the header's line end stays.
      size_t eolLength = 0;
      for (size_t i = section.header; i < section.body; ++i)
        if (text.bytes[i] == '\r' || text.bytes[i] == '\n') {
          eolLength = section.body - i;
          break;
        }
      out->put("[", 1);
      out->put(s.name, s.nameLength);
      out->put("]", 1);
      out->put(text.bytes + section.body - eolLength, eolLength);
    } else {
      out->put(text.bytes + section.header, section.body - section.header);
    }
    if (!s.lines) {
      out->put(text.bytes + section.body, section.end - section.body);
      return;
    }
  } else {
    // A new section goes at the end, behind an empty line, as the installer writes them.
    out->finishLine(store->eol);
    if (!out->endsBlankLine()) out->put(store->eol, std::strlen(store->eol));
    writeHeader(out, s.name, s.nameLength, store->eol);
  }
  for (size_t i = 0; i < s.lineCount; ++i) {
    out->finishLine(s.eol);
    out->put(s.lines[i].text, s.lines[i].length);
  }
  if (s.original < 0) {
    out->finishLine(s.eol);
    out->put(s.eol, std::strlen(s.eol));
  }
}

}  // namespace

static ProfileStore* storeOpenFile(const OsFileSystem* fs, const char* path, ProfileStoreError* error) {
  clearError(error);
  if (!path || path[0] != '/') {
    kqutl16::profileError(error, ODBC_ERROR_INVALID_PATH, "The profile path %s is not absolute",
                  path ? path : "(null)");
    return nullptr;
  }
  return openAt(fs, path, false, error);
}

static ProfileStore* storeOpen(ProfileStoreError* error) {
  clearError(error);
  char path[kInstallerPathSize];
  kqutl16::ProfilePathSource source;
  if (!kqutl16::profileWritePath(path, sizeof(path), &source)) {
    kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot find the ODBC profile: the account has no home directory and ODBCINI is not set");
    return nullptr;
  }
  return openAt(osPosixFileSystem(), path, source == kqutl16::ProfilePathSource::documented, error);
}

ProfileStatus profileStoreWritePath(char* out, size_t size) {
  if (!out || size == 0) return ProfileStatus::failed;
  out[0] = '\0';
  char path[kInstallerPathSize];
  kqutl16::ProfilePathSource source;
  if (!kqutl16::profileWritePath(path, sizeof(path), &source)) return ProfileStatus::failed;
  if (!kqutl16::profileRealPath(path, out, size)) {
    out[0] = '\0';
    return ProfileStatus::failed;
  }
  return ProfileStatus::ok;
}

void profileStoreClose(ProfileStore* store) {
  if (!store) return;
  for (size_t i = 0; i < store->stagedCount; ++i) freeStaged(&store->staged[i]);
  ramFree(store->staged);
  for (size_t i = 0; i < store->operationCount; ++i) freeOperation(&store->operations[i]);
  ramFree(store->operations);
  kqutl16::profileTextFree(&store->text);
  kqutl16::profileLockRelease(store->fs, store->lock);
  ramFree(store);
}

const kqutl16::ProfileText& kqutl16::profileStoreText(const ProfileStore* store) { return store->text; }

const char* profileStorePath(const ProfileStore* store) { return store ? store->path : ""; }

bool profileStoreUsesInstaller(const ProfileStore* store) { return store && store->viaInstaller; }

static long profileStoreGetLength(const ProfileStore* store, const char* section, const char* key, char* out,
                     size_t size) {
  if (out && size > 0) out[0] = '\0';
  if (!store || store->viaInstaller || !store->text.valid || !section || !key) return -1;
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return -1;
  size_t keyLength = std::strlen(key);
  const char* value = nullptr;
  size_t valueLength = 0;
  if (staged && staged->lines) {
    for (size_t i = 0; i < staged->lineCount && !value; ++i) {
      const StagedLine& line = staged->lines[i];
      if (!line.entry || !kqutl16::profileNamesEqual(line.text + line.keyOffset, line.keyLength, key, keyLength))
        continue;
      ProfileLine parsed{0, line.length, 0, ProfileLine::entry, 0, 0, 0, 0};
      if (line.length > 0 && line.text[line.length - 1] == '\n')
        parsed.eolLength = line.length > 1 && line.text[line.length - 2] == '\r' ? 2 : 1;
      kqutl16::profileTextClassify(line.text, &parsed);
      value = line.text + parsed.valueStart;
      valueLength = parsed.valueLength;
      break;
    }
    if (!value) return -1;
  } else {
    if (original < 0) return -1;
    ProfileLine line;
    if (!kqutl16::profileTextFindEntry(store->text, static_cast<size_t>(original), key, keyLength, &line))
      return -1;
    value = store->text.bytes + line.valueStart;
    valueLength = line.valueLength;
  }
  if (out && size > 0) {
    size_t n = valueLength < size - 1 ? valueLength : size - 1;
    std::memcpy(out, value, n);
    out[n] = '\0';
  }
  return static_cast<long>(valueLength);
}

ProfileStatus profileStoreHasSection(const ProfileStore* store, const char* section) {
  StagedSection* staged = nullptr;
  long original = -1;
  return store && section && findSection(store, section, &staged, &original) ? ProfileStatus::ok
                                                                             : ProfileStatus::missing;
}

namespace {

WvStatus stageSet(ProfileStore* store, const char* section, const char* key, const char* value) {
  StagedSection* staged = nullptr;
  long original = -1;
  size_t stagedBefore = store->stagedCount;
  if (!findSection(store, section, &staged, &original)) {
    staged = addStaged(store, -1, section);
  } else if (!staged) {
    staged = addStaged(store, original, nullptr);
  }
  size_t keyLength = std::strlen(key), valueLength = std::strlen(value);
  size_t eolLength = staged ? std::strlen(staged->eol) : 0;
  const char* equals = store->spacedEntries ? " = " : "=";
  size_t equalsLength = std::strlen(equals);
  size_t length = keyLength + equalsLength + valueLength + eolLength;
  char* text = staged ? static_cast<char*>(ramAlloc(length)) : nullptr;
  if (!text || !readLines(store, staged)) {
    // Undo a section staged just now, so that a failure leaves the state as it was.
    if (store->stagedCount > stagedBefore) freeStaged(&store->staged[--store->stagedCount]);
    forgetLookup(store);
    ramFree(text);
    return 1;
  }
  std::memcpy(text, key, keyLength);
  std::memcpy(text + keyLength, equals, equalsLength);
  std::memcpy(text + keyLength + equalsLength, value, valueLength);
  std::memcpy(text + keyLength + equalsLength + valueLength, staged->eol, eolLength);
  StagedLine line{text, length, true, true, 0, keyLength};
  size_t insertAt = 0;
  for (size_t i = 0; i < staged->lineCount; ++i) {
    StagedLine& existing = staged->lines[i];
    if (!existing.entry) continue;
    if (kqutl16::profileNamesEqual(existing.text + existing.keyOffset, existing.keyLength, key, keyLength)) {
      if (existing.owned) ramFree(const_cast<char*>(existing.text));
      existing = line;
      return 0;
    }
    insertAt = i + 1;
  }
  if (!insertLine(staged, insertAt, line)) {
    if (store->stagedCount > stagedBefore) freeStaged(&store->staged[--store->stagedCount]);
    forgetLookup(store);
    ramFree(text);
    return 1;
  }
  return 0;
}

WvStatus stageRemoveSection(ProfileStore* store, const char* section) {
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return 0;
  if (!staged) staged = addStaged(store, original, nullptr);
  if (!staged) return 1;
  staged->removed = true;
  forgetLookup(store);
  return 0;
}

// Takes every entry of key out of section; a missing section or key is no failure.
WvStatus stageRemoveKey(ProfileStore* store, const char* section, const char* key) {
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return 0;
  size_t stagedBefore = store->stagedCount;
  if (!staged) staged = addStaged(store, original, nullptr);
  if (!staged || !readLines(store, staged)) {
    if (store->stagedCount > stagedBefore) freeStaged(&store->staged[--store->stagedCount]);
    forgetLookup(store);
    return 1;
  }
  size_t keyLength = std::strlen(key), kept = 0;
  for (size_t i = 0; i < staged->lineCount; ++i) {
    StagedLine& line = staged->lines[i];
    if (line.entry && kqutl16::profileNamesEqual(line.text + line.keyOffset, line.keyLength, key, keyLength)) {
      if (line.owned) ramFree(const_cast<char*>(line.text));
      continue;
    }
    staged->lines[kept++] = line;
  }
  staged->lineCount = kept;
  return 0;
}

// 2 when from does not exist.
WvStatus stageRenameSection(ProfileStore* store, const char* from, const char* to) {
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, from, &staged, &original)) return 2;
  size_t length = std::strlen(to);
  char* name = static_cast<char*>(ramAlloc(length + 1));
  if (!name) return 1;
  std::memcpy(name, to, length + 1);
  if (!staged) staged = addStaged(store, original, nullptr);
  if (!staged) {
    ramFree(name);
    return 1;
  }
  ramFree(staged->name);
  staged->name = name;
  staged->nameLength = length;
  forgetLookup(store);
  return 0;
}

// Records a change before it is staged; false when out of memory.
bool recordOperation(ProfileStore* store, Operation::Kind kind, const char* first, const char* second,
                     const char* third) {
  void* block = store->operations;
  if (!growArray(&block, &store->operationCapacity, store->operationCount, sizeof(Operation))) return false;
  store->operations = static_cast<Operation*>(block);
  Operation operation{kind, copyText(first), copyText(second), copyText(third)};
  if (!operation.first || (second && !operation.second) || (third && !operation.third)) {
    freeOperation(&operation);
    if (store->operationCount == 0) {  // the store's memory as it was
      ramFree(store->operations);
      store->operations = nullptr;
      store->operationCapacity = 0;
    }
    return false;
  }
  store->operations[store->operationCount++] = operation;
  return true;
}

// Undoes recordOperation; the array goes with the last one, so that a failed first change
// leaves the store's memory as it was.
void dropLastOperation(ProfileStore* store) {
  freeOperation(&store->operations[--store->operationCount]);
  if (store->operationCount == 0) {
    ramFree(store->operations);
    store->operations = nullptr;
    store->operationCapacity = 0;
  }
}

void dropStaged(ProfileStore* store) {
  for (size_t i = 0; i < store->stagedCount; ++i) freeStaged(&store->staged[i]);
  store->stagedCount = 0;
  forgetLookup(store);
}

WvStatus stageRepairLayout(ProfileStore* store, unsigned repairs, int* changed);

// Makes the recorded changes again on a new read of the file. A section to be renamed
// that another program took out meanwhile is no failure: the entries set afterwards
// make it anew. False when out of memory.
bool replayOperations(ProfileStore* store) {
  dropStaged(store);
  for (size_t i = 0; i < store->operationCount; ++i) {
    const Operation& o = store->operations[i];
    int changed = 0;
    WvStatus status = o.kind == Operation::set             ? stageSet(store, o.first, o.second, o.third)
                      : o.kind == Operation::removeSection ? stageRemoveSection(store, o.first)
                      : o.kind == Operation::removeKey     ? stageRemoveKey(store, o.first, o.second)
                      : o.kind == Operation::repairLayout
                          ? stageRepairLayout(store, static_cast<unsigned>(std::strtoul(o.second, nullptr, 10)), &changed)
                          : stageRenameSection(store, o.first, o.second);
    if (status == 1) return false;
  }
  return true;
}

// How often a commit reads the file again and makes its changes anew because another
// program changed the file under it.
constexpr int kCommitAttempts = 8;
constexpr size_t kCheckChunk = 1 << 16;

unsigned long long chunkHash(unsigned long long hash, const char* bytes, size_t length) {
  constexpr unsigned long long kMultiplier = 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    unsigned long long word;
    std::memcpy(&word, bytes + i, 8);
    hash = ((hash ^ word) * kMultiplier) ^ (hash >> 29);
  }
  for (; i < length; ++i) hash = ((hash ^ static_cast<unsigned char>(bytes[i])) * kMultiplier) ^ (hash >> 29);
  return hash ^ length;
}

// Reads fd from its start in full chunks of kCheckChunk bytes into buffer, handing each
// to use(offset, length); false when use refuses one or the read fails.
template <typename Use>
bool readChunks(const OsFileSystem* fs, int fd, char* buffer, Use use) {
  off_t offset = 0;
  for (;;) {
    size_t filled = 0;
    while (filled < kCheckChunk) {
      size_t got = 0;
      const long long at = offset + static_cast<off_t>(filled);
      if (fs->read(fs->state, fd, buffer + filled, kCheckChunk - filled, at, &got) != 0) return false;
      if (got == 0) break;
      filled += got;
    }
    if (filled == 0) return true;
    if (!use(offset, filled)) return false;
    offset += static_cast<off_t>(filled);
    if (filled < kCheckChunk) return true;
  }
}

unsigned long long hashOfFile(const OsFileSystem* fs, int fd, char* buffer, bool* ok) {
  unsigned long long hash = 0;
  *ok = readChunks(fs, fd, buffer, [&](off_t, size_t length) {
    hash = chunkHash(hash, buffer, length);
    return true;
  });
  return hash;
}

// The hash hashOfFile gives a file of these bytes (the same chunks).
unsigned long long hashOfBytes(const char* bytes, size_t size) {
  unsigned long long hash = 0;
  for (size_t at = 0; at < size; at += kCheckChunk)
    hash = chunkHash(hash, bytes + at, size - at < kCheckChunk ? size - at : kCheckChunk);
  return hash;
}

// Whether the file at the store's path still is the one the store expects, checked
// right before the rename: its status, then its bytes. When it is, *held is left open
// on it (so that a write into it after the check can still be seen) and *checked holds
// its status. buffer has kCheckChunk bytes.
bool stillExpected(const ProfileStore* store, char* buffer, int* held, struct stat* checked) {
  *held = -1;
  const Identity& expected = store->expected;
  const OsFileSystem* fs = store->fs;
  int fd = -1;
  if (int why = fs->open(fs->state, store->path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0, &fd); why != 0)
    return !expected.exists && why == ENOENT;
  if (!expected.exists || fs->status(fs->state, fd, nullptr, true, checked) != 0 || !sameStatus(expected, *checked)) {
    fs->close(fs->state, fd);
    return false;
  }
  const ProfileText& text = store->text;
  bool same;
  if (expected.asRead) {
    same = readChunks(fs, fd, buffer, [&](off_t offset, size_t length) {
      size_t at = static_cast<size_t>(offset);
      return at + length <= text.size && std::memcmp(text.bytes + at, buffer, length) == 0;
    });
  } else {
    unsigned long long hash = hashOfFile(fs, fd, buffer, &same);
    same = same && hash == expected.hash;
  }
  struct stat after;
  same = same && fs->status(fs->state, fd, nullptr, true, &after) == 0 && sameStatus(expected, after);
  if (!same) {
    fs->close(fs->state, fd);
    return false;
  }
  *held = fd;
  return true;
}

// Whether the file held since the check got a write after it (its times change with
// the rename that unlinks it, its size and modification time only with a write).
bool writtenSince(const OsFileSystem* fs, int held, const struct stat& checked) {
  struct stat now;
  return fs->status(fs->state, held, nullptr, true, &now) != 0 || now.st_size != checked.st_size ||
         !sameTime(now.st_mtim, checked.st_mtim);
}

// Builds the new file into out; with a null out only counts its bytes.
size_t buildFile(const ProfileStore* store, Output* out) {
  Output counter;
  counter.counting = true;
  Output* o = out ? out : &counter;
  const ProfileText& text = store->text;
  size_t first = text.sectionCount ? text.sections[0].header : text.size;
  o->put(text.bytes, first);
  for (size_t i = 0; i < text.sectionCount; ++i) {
    const StagedSection* s = store->stagedCount ? stagedFor(const_cast<ProfileStore*>(store), static_cast<long>(i)) : nullptr;
    if (s) {
      writeStaged(store, *s, o);
    } else {
      const ProfileSection& section = text.sections[i];
      // Runs of unchanged sections go out in one piece.
      size_t j = i + 1;
      while (j < text.sectionCount && !stagedFor(const_cast<ProfileStore*>(store), static_cast<long>(j))) ++j;
      size_t end = j < text.sectionCount ? text.sections[j].header : text.size;
      o->put(text.bytes + section.header, end - section.header);
      i = j - 1;
    }
  }
  for (size_t i = 0; i < store->stagedCount; ++i)
    if (store->staged[i].original < 0) writeStaged(store, store->staged[i], o);
  return o->written;
}

}  // namespace

namespace {

// Records and stages one change: failed for a change the store cannot write, outOfMemory
// when recording or staging ran out of memory (missing: staging found no section to
// rename), the staged state then as it was.
template <typename Stage>
ProfileStatus stageChange(ProfileStore* store, bool writes, Operation::Kind kind, const char* first,
                          const char* second, const char* third, Stage stage) {
  if (!store || store->viaInstaller || !writes) return ProfileStatus::failed;
  if (!recordOperation(store, kind, first, second, third)) return ProfileStatus::outOfMemory;
  WvStatus staged = stage();
  if (staged == 0) return ProfileStatus::ok;
  dropLastOperation(store);
  return staged == 2 ? ProfileStatus::missing : ProfileStatus::outOfMemory;
}

}  // namespace

ProfileStatus profileStoreSet(ProfileStore* store, const char* section, const char* key, const char* value) {
  return stageChange(store, writable(section, key, value), Operation::set, section, key, value,
                     [&] { return stageSet(store, section, key, value); });
}

ProfileStatus profileStoreRemoveSection(ProfileStore* store, const char* section) {
  return stageChange(store, section != nullptr, Operation::removeSection, section, nullptr, nullptr,
                     [&] { return stageRemoveSection(store, section); });
}

ProfileStatus profileStoreRemoveKey(ProfileStore* store, const char* section, const char* key) {
  return stageChange(store, section && key, Operation::removeKey, section, key, nullptr,
                     [&] { return stageRemoveKey(store, section, key); });
}

ProfileStatus profileStoreRenameSection(ProfileStore* store, const char* from, const char* to) {
  return stageChange(store, from && writable(to, nullptr, nullptr), Operation::renameSection, from, to, nullptr,
                     [&] { return stageRenameSection(store, from, to); });
}

namespace {

// The layout repair of profileStoreRepairLayout on the parse. The file's bytes differ
// from the parse from then on: the commit checks the file against their hash.
WvStatus stageRepairLayout(ProfileStore* store, unsigned repairs, int* changed) {
  *changed = 0;
  if (store->stagedCount != 0) return 1;
  const ProfileText& text = store->text;
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  const bool dropMark = (repairs & profileRepairByteOrderMark) && text.size >= 3 &&
                        std::memcmp(text.bytes, kMark, 3) == 0;
  // The new bytes are never more than the old ones.
  char* bytes = static_cast<char*>(ramAlloc(text.size + 1));
  if (!bytes) return 1;
  size_t size = 0;
  size_t pos = dropMark ? 3 : 0;
  while (pos < text.size) {
    const char* start = text.bytes + pos;
    const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', text.size - pos));
    size_t length = lineEnd ? static_cast<size_t>(lineEnd - start) + 1 : text.size - pos;
    size_t skip = 0;
    if (repairs & profileRepairIndentedEntries) {
      while (skip < length && (start[skip] == ' ' || start[skip] == '\t')) ++skip;
      // Only entries: a line that is blank, a comment or a header keeps its blanks.
      const char first = skip < length ? start[skip] : '\n';
      if (skip == 0 || first == '\r' || first == '\n' || first == '#' || first == ';' || first == '[') skip = 0;
      // Before the first section there are no entries to un-indent.
      if (text.sectionCount == 0 || pos < text.sections[0].body) skip = 0;
    }
    std::memcpy(bytes + size, start + skip, length - skip);
    size += length - skip;
    pos += length;
  }
  if (size == text.size) {
    ramFree(bytes);
    return 0;
  }
  if (store->expected.asRead) {
    store->expected.hash = hashOfBytes(text.bytes, text.size);
    store->expected.asRead = false;
  }
  ProfileText repaired;
  if (!kqutl16::profileTextParse(bytes, size, &repaired)) return 1;
  kqutl16::profileTextFree(&store->text);
  store->text = repaired;
  forgetLookup(store);  // it names sections of the parse that went
  *changed = 1;
  return 0;
}

}  // namespace

ProfileStatus profileStoreRepairLayout(ProfileStore* store, unsigned repairs, int* changed) {
  *changed = 0;
  char flags[16];
  std::snprintf(flags, sizeof(flags), "%u", repairs);
  return stageChange(store, store && store->stagedCount == 0, Operation::repairLayout, "", flags, nullptr,
                     [&] { return stageRepairLayout(store, repairs, changed); });
}

static WvStatus storeCommit(ProfileStore* store, ProfileStoreError* error) {
  clearError(error);
  if (!store || store->viaInstaller) {
    kqutl16::profileError(error, ODBC_ERROR_GENERAL_ERR, "The profile store has not read the file");
    return 1;
  }
  // A file the caller may not write with its own rights (a read-only mode, an ACL entry
  // without write) is refused, not replaced by the rename that its directory permits.
  if (store->exists && faccessat(AT_FDCWD, store->path, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
    kqutl16::profileError(error, ODBC_ERROR_WRITING_SYSINFO_FAILED, "%s is write-protected; the file was left unchanged",
                          store->path);
    return 1;
  }
  const OsFileSystem* fs = store->fs;
  bool placed = false;  // a commit of this request is in the file already
  for (int attempt = 0;; ++attempt) {
    if (attempt == kCommitAttempts) {
      kqutl16::profileError(error, ODBC_ERROR_WRITING_SYSINFO_FAILED,
                            "Cannot write %s: another program kept changing the file while this request "
                            "wrote it (%d attempts)%s",
                            store->path, kCommitAttempts,
                            placed ? "" : "; the file was left unchanged");
      return 1;
    }
    if (!store->text.valid) {
      kqutl16::profileError(error, ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot write %s: it has text before its first section, which the installer cannot "
                    "read; the file was left unchanged",
                    store->path);
      return 1;
    }
    Output out;
    out.commit.fs = fs;
    if (!kqutl16::profileCommitBegin(&out.commit, store->path, store->exists ? &store->original : nullptr,
                                     buildFile(store, nullptr), error))
      return 1;
    buildFile(store, &out);
    if (!kqutl16::profileCommitSeal(&out.commit, error)) return 1;
    int held = -1;
    struct stat checked;
    if (!stillExpected(store, out.commit.buffer, &held, &checked)) {
      // Another program changed the file since it was read: read it again and make the
      // changes anew on what it holds now.
      kqutl16::profileCommitAbandon(&out.commit);
      if (!loadSettledText(store, -1, nullptr, error)) return 1;
      if (!replayOperations(store)) {
        outOfMemory(error, store->path);
        return 1;
      }
      continue;
    }
    // The caller may write the file but is neither its owner nor root: a rename would
    // hand the file to the caller, so it is rewritten in place (crash-safe through its
    // journal) and keeps its owner, group, mode and ACL.
    if (store->exists && store->expected.asRead && geteuid() != 0 && store->original.st_uid != geteuid()) {
      bool rewritten = kqutl16::profileJournalRewrite(fs, store->path, store->original, store->text.bytes,
                                                      store->text.size, out.commit.fd,
                                                      static_cast<size_t>(out.commit.written.st_size), error);
      if (held >= 0) fs->close(fs->state, held);
      kqutl16::profileCommitAbandon(&out.commit);
      if (!rewritten) return 1;
      struct stat now;
      if (fs->status(fs->state, -1, store->path, true, &now) == 0) rememberCommit(fs, store->lock, now);
      break;
    }
    // Swapped in, the original keeps a name until it is known that no writer had it
    // open for writing.
    if (!(held >= 0 ? kqutl16::profileCommitSwap(&out.commit, error) : kqutl16::profileCommitPlace(&out.commit, error))) {
      if (held >= 0) fs->close(fs->state, held);
      return 1;
    }
    // Looked at right after the swap, and again once the directory is flushed (which
    // may take a while).
    bool givenBack = held >= 0 && writtenSince(fs, held, checked) && kqutl16::profileCommitSwapBack(&out.commit);
    if (!givenBack) {
      kqutl16::profileCommitKeep(&out.commit);
      givenBack = held >= 0 && out.commit.swapped && writtenSince(fs, held, checked) &&
                  kqutl16::profileCommitSwapBack(&out.commit);
    }
    if (givenBack) {
      // A writer that had opened the file before the swap is writing into it: it is the
      // profile again, at once, so that the writer's next read finds its own change
      // rather than ours without it (which it would write back). Ours goes; the changes
      // are made anew once that write is done.
      fs->close(fs->state, held);
      kqutl16::profileCommitAbandon(&out.commit);  // removes ours
      if (!loadSettledText(store, -1, nullptr, error)) return 1;
      if (!replayOperations(store)) {
        outOfMemory(error, store->path);
        return 1;
      }
      continue;
    }
    placed = true;
    if (held >= 0 && writtenSince(fs, held, checked)) {
      // A writer that had opened the file before the rename wrote into the file that was
      // replaced, which could not be put back (a file system that cannot swap names): its
      // change is there, not in ours. Ours is expected at the path now; the
      // changes are made anew on what that writer left.
      struct stat now;
      const int why = fs->status(fs->state, out.commit.fd, nullptr, true, &now);
      bool ok = why == 0;
      Identity ours = identityOf(now, true);
      ours.asRead = false;
      if (ok) ours.hash = hashOfFile(fs, out.commit.fd, out.commit.buffer, &ok);
      kqutl16::profileCommitAbandon(&out.commit);
      bool loaded = ok && loadSettledText(store, held, &ours, error);
      fs->close(fs->state, held);
      if (!ok) {
        kqutl16::profileError(error, ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot check %s after writing it: %s",
                              store->path, std::strerror(why != 0 ? why : EIO));
        return 1;
      }
      if (!loaded) return 1;
      if (!replayOperations(store)) {
        outOfMemory(error, store->path);
        return 1;
      }
      continue;
    }
    if (held >= 0) fs->close(fs->state, held);
    struct stat placedStatus;
    if (fs->status(fs->state, out.commit.fd, nullptr, true, &placedStatus) == 0)
      rememberCommit(fs, store->lock, placedStatus);
    kqutl16::profileCommitAbandon(&out.commit);  // closes the file placed above, removes the original
    break;
  }
  profileStoreRefreshInstallerCache();
  return 0;
}

static WvStatus storePreview(const ProfileStore* store, char** bytes, size_t* size) {
  if (!bytes || !size) return 1;
  *bytes = nullptr;
  *size = 0;
  if (!store || store->viaInstaller || !store->text.valid) return 1;
  Output out;
  out.toMemory = true;
  out.keep("", 0);  // an empty file is a block holding its NUL
  buildFile(store, &out);
  if (out.memoryFailed) {
    ramFree(out.memory);
    return 1;
  }
  *bytes = out.memory;
  *size = out.written;
  return 0;
}

struct ProfileSnapshot {
  ProfileText texts[2];  // in the order the mode searches them
  int count;
  // A cache for many lookups, built at the kIndexAfter-th lookup (sorting 5,000 names
  // costs about as much as 300 scans, each of which mostly compares lengths): per text,
  // its section indices ordered by name without regard to case, equal names in file
  // order (so the first of duplicate sections is found first); null for no sections,
  // or while lookups scan.
  mutable size_t* byName[2];
  mutable long lookups;
};

namespace {

// Orders section names as lookups match them: bytes without regard to ASCII case, then
// length (so 0 exactly when profileNamesEqual holds).
int compareNames(const char* a, size_t aLength, const char* b, size_t bLength) {
  for (size_t i = 0; i < aLength && i < bLength; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

int compareSection(const ProfileText& text, size_t index, const char* name, size_t length) {
  const ProfileSection& s = text.sections[index];
  return compareNames(text.bytes + s.nameStart, s.nameLength, name, length);
}

// The index of byName; false when it cannot be allocated.
bool indexByName(const ProfileText& text, size_t** out) {
  *out = nullptr;
  if (text.sectionCount == 0) return true;
  size_t* order = static_cast<size_t*>(ramAlloc(sizeof(size_t) * text.sectionCount));
  if (!order) return false;
  for (size_t i = 0; i < text.sectionCount; ++i) order[i] = i;
  std::sort(order, order + text.sectionCount, [&](size_t x, size_t y) {
    const ProfileSection& s = text.sections[y];
    int c = compareSection(text, x, text.bytes + s.nameStart, s.nameLength);
    return c != 0 ? c < 0 : x < y;
  });
  *out = order;
  return true;
}

// The first section of that name in text, found through its byName index (by a scan
// where the snapshot has none), or -1.
long findByName(const ProfileText& text, const size_t* order, const char* name, size_t length) {
  if (!order) return kqutl16::profileTextFindSection(text, name, length);  // not indexed
  const size_t* end = order + text.sectionCount;
  const size_t* at = std::lower_bound(order, end, name, [&](size_t index, const char* wanted) {
    return compareSection(text, index, wanted, length) < 0;
  });
  return at != end && compareSection(text, *at, name, length) == 0 ? static_cast<long>(*at) : -1;
}

constexpr long kIndexAfter = 256;

}  // namespace

namespace {

// A snapshot of every file of the mode, each loaded by load(path, text, status, exists).
template <typename Load>
ProfileSnapshot* openSnapshot(Load load) {
  char paths[2][kInstallerPathSize];
  int count = kqutl16::profileReadPaths(paths, 2);
  if (count == 0) return nullptr;
  void* block = ramAllocZ(sizeof(ProfileSnapshot));
  if (!block) return nullptr;
  ProfileSnapshot* snapshot = new (block) ProfileSnapshot();
  for (int i = 0; i < count; ++i) {
    struct stat status;
    bool exists = false;
    int why = load(paths[i], &snapshot->texts[i], &status, &exists);
    if (why == ENOMEM) {
      profileSnapshotClose(snapshot);
      return nullptr;
    }
    snapshot->count = i + 1;
    // An unreadable file, or one the installer refuses, holds nothing for its readers.
    if (why != 0 || !snapshot->texts[i].valid) kqutl16::profileTextFree(&snapshot->texts[i]);
  }
  return snapshot;
}

}  // namespace

static ProfileSnapshot* snapshotOpenWhole() { return openSnapshot(kqutl16::profileTextLoad); }

static ProfileSnapshot* snapshotOpenSection(const char* section) {
  if (!section) return nullptr;
  return openSnapshot([section](const char* path, ProfileText* text, struct stat* status, bool* exists) {
    return kqutl16::profileTextLoadSection(path, section, text, status, exists);
  });
}

#ifdef HYV_TEST_HOOKS
void profileStoreSetReadPiece(size_t bytes) { kqutl16::profileTextSetPieceSize(bytes); }
#endif

bool profileSnapshotPossible() {
  char paths[2][kInstallerPathSize];
  return kqutl16::profileReadPaths(paths, 2) > 0;
}

void profileSnapshotClose(ProfileSnapshot* snapshot) {
  if (!snapshot) return;
  for (int i = 0; i < snapshot->count; ++i) {
    kqutl16::profileTextFree(&snapshot->texts[i]);
    ramFree(snapshot->byName[i]);
  }
  snapshot->~ProfileSnapshot();
  ramFree(snapshot);
}

namespace {

// Runs read(text, section index) on the first file of the snapshot that holds the
// section, as the installer's merged read decides. -1 when no file holds it.
template <typename Read>
long readSection(const ProfileSnapshot* snapshot, const char* section, Read read) {
  if (!snapshot || !section) return -1;
  if (++snapshot->lookups == kIndexAfter) {
    for (int i = 0; i < snapshot->count; ++i)
      (void)indexByName(snapshot->texts[i], &snapshot->byName[i]);  // out of memory: scans go on
  }
  for (int i = 0; i < snapshot->count; ++i) {
    const ProfileText& text = snapshot->texts[i];
    if (!text.bytes) continue;
    long found = findByName(text, snapshot->byName[i], section, std::strlen(section));
    if (found >= 0) return read(text, static_cast<size_t>(found));
  }
  return -1;
}

// Appends name to a NUL-separated list in out (size bytes) when it fits whole; *whole
// counts the bytes of the whole list with its closing NUL, *used the bytes written.
void appendToList(const char* name, size_t length, char* out, size_t size, size_t* used, size_t* whole) {
  *whole += length + 1;
  if (out && *whole <= size) {
    std::memcpy(out + *used, name, length);
    *used += length;
    out[(*used)++] = '\0';
  }
}

void closeList(char* out, size_t size, size_t used) {
  if (out && size > 0) out[used < size ? used : size - 1] = '\0';
}

// Runs query on a snapshot of the current mode's files; -2 when none can be had.
template <typename Query>
long withSnapshot(Query query) {
  ProfileSnapshot* snapshot = snapshotOpenWhole();
  if (!snapshot) return -2;
  long result = query(snapshot);
  profileSnapshotClose(snapshot);
  return result;
}

}  // namespace

namespace {

// Copies bytes[0, length) into out as the snapshot's readers do (cut to size, NUL-ended);
// returns length.
long copyOut(const char* bytes, size_t length, char* out, size_t size) {
  if (out && size > 0) {
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(out, bytes, n);
    out[n] = '\0';
  }
  return static_cast<long>(length);
}

long sectionNameOf(const ProfileText& text, size_t found, char* out, size_t size) {
  const kqutl16::ProfileSection& s = text.sections[found];
  return copyOut(text.bytes + s.nameStart, s.nameLength, out, size);
}

long valueIn(const ProfileText& text, size_t found, const char* key, char* out, size_t size) {
  ProfileLine line;
  if (!key || !kqutl16::profileTextFindEntry(text, found, key, std::strlen(key), &line)) return -1L;
  return copyOut(text.bytes + line.valueStart, line.valueLength, out, size);
}

// The text and section of the index-th section of the snapshot; null beyond the count.
const ProfileText* sectionAt(const ProfileSnapshot* snapshot, size_t index, size_t* found) {
  for (int i = 0; snapshot && i < snapshot->count; ++i) {
    const ProfileText& text = snapshot->texts[i];
    const size_t count = text.bytes ? text.sectionCount : 0;
    if (index < count) {
      *found = index;
      return &text;
    }
    index -= count;
  }
  return nullptr;
}

}  // namespace

static long profileSnapshotGetLength(const ProfileSnapshot* snapshot, const char* section, const char* key, char* out,
                        size_t size) {
  if (out && size > 0) out[0] = '\0';
  return readSection(snapshot, section,
                     [&](const ProfileText& text, size_t found) { return valueIn(text, found, key, out, size); });
}

namespace {

// Appends the keys of the parsed section found of text to a list (see appendToList).
void appendKeysOf(const ProfileText& text, size_t found, char* out, size_t size, size_t* used, size_t* whole) {
  const kqutl16::ProfileSection& s = text.sections[found];
  ProfileLine line;
  for (size_t pos = s.body; kqutl16::profileTextNextLine(text, s.end, &pos, &line);)
    if (line.kind == ProfileLine::entry) appendToList(text.bytes + line.keyStart, line.keyLength, out, size, used, whole);
}

}  // namespace

static long profileSnapshotKeysLength(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return readSection(snapshot, section, [&](const ProfileText& text, size_t found) {
    size_t used = 0, whole = 1;
    appendKeysOf(text, found, out, size, &used, &whole);
    closeList(out, size, used);
    return static_cast<long>(whole);
  });
}


static long profileSnapshotSectionNameLength(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return readSection(snapshot, section,
                     [&](const ProfileText& text, size_t found) { return sectionNameOf(text, found, out, size); });
}

size_t profileSnapshotSectionCount(const ProfileSnapshot* snapshot) {
  size_t count = 0;
  for (int i = 0; snapshot && i < snapshot->count; ++i)
    if (snapshot->texts[i].bytes) count += snapshot->texts[i].sectionCount;
  return count;
}

static long profileSnapshotNameAtLength(const ProfileSnapshot* snapshot, size_t index, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  size_t found = 0;
  const ProfileText* text = sectionAt(snapshot, index, &found);
  return text ? sectionNameOf(*text, found, out, size) : -1;
}

static long profileSnapshotGetAtLength(const ProfileSnapshot* snapshot, size_t index, const char* key, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  size_t found = 0;
  const ProfileText* text = sectionAt(snapshot, index, &found);
  return text ? valueIn(*text, found, key, out, size) : -1;
}

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr size_t kPickKeys = 8;  // the most keys one pick takes

bool asciiEqual(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace

static int snapshotPickAt(const ProfileSnapshot* snapshot, size_t index, const char* const* keys, size_t count,
                          ProfileSnapshotText* name, ProfileSnapshotText* values) {
  size_t found = 0;
  const ProfileText* text = count <= kPickKeys ? sectionAt(snapshot, index, &found) : nullptr;
  for (size_t k = 0; k < count; ++k) values[k] = ProfileSnapshotText{nullptr, 0};
  if (!text) return -1;
  const kqutl16::ProfileSection& s = text->sections[found];
  const char* bytes = text->bytes;
  *name = ProfileSnapshotText{bytes + s.nameStart, s.nameLength};
  // Only a line that begins (after blanks) with the first letter of a key still missing
  // can hold it: those letters, in both cases, are found by memchr, and just the lines
  // they begin are classified. next[j] is the next offset of first[j] at or after pos.
  char first[2 * kPickKeys];
  size_t next[2 * kPickKeys];
  size_t letters = 0;
  for (size_t k = 0; k < count; ++k) {
    const char lower = asciiLower(keys[k][0]);
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    for (char c : {lower, upper})
      if (std::find(first, first + letters, c) == first + letters) first[letters++] = c;
  }
  size_t lengths[kPickKeys];
  for (size_t k = 0; k < count; ++k) lengths[k] = std::strlen(keys[k]);
  std::fill(next, next + letters, s.body);
  size_t missing = count;
  for (size_t pos = s.body; missing > 0 && pos < s.end;) {
    size_t nearest = s.end;
    for (size_t j = 0; j < letters; ++j) {
      if (next[j] < pos || next[j] == s.body) {  // passed, or not yet searched
        const void* at = std::memchr(bytes + pos, first[j], s.end - pos);
        next[j] = at ? static_cast<size_t>(static_cast<const char*>(at) - bytes) : s.end;
      }
      nearest = std::min(nearest, next[j]);
    }
    if (nearest >= s.end) break;
    size_t lineStart = nearest;
    while (lineStart > s.body && bytes[lineStart - 1] != '\n' && kqutl16::profileIsBlank(bytes[lineStart - 1]))
      --lineStart;
    if (lineStart > s.body && bytes[lineStart - 1] != '\n') {  // inside a line: not a key
      pos = nearest + 1;
      continue;
    }
    ProfileLine line;
    pos = lineStart;
    if (!kqutl16::profileTextNextLine(*text, s.end, &pos, &line)) break;
    if (line.kind != ProfileLine::entry) continue;
    for (size_t k = 0; k < count; ++k) {
      if (values[k].bytes || !asciiEqual(bytes + line.keyStart, line.keyLength, keys[k], lengths[k]))
        continue;
      values[k] = ProfileSnapshotText{bytes + line.valueStart, line.valueLength};
      --missing;
    }
  }
  return 0;
}

static long profileSnapshotSectionsLength(const ProfileSnapshot* snapshot, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  if (!snapshot) return -2;
  size_t used = 0, whole = 1;
  for (int i = 0; i < snapshot->count; ++i) {
    const ProfileText& text = snapshot->texts[i];
    for (size_t k = 0; text.bytes && k < text.sectionCount; ++k) {
      const kqutl16::ProfileSection& section = text.sections[k];
      if (section.nameLength == 0) continue;  // "[]" names nothing, and would end the list
      appendToList(text.bytes + section.nameStart, section.nameLength, out, size, &used, &whole);
    }
  }
  closeList(out, size, used);
  return static_cast<long>(whole);
}

static long profileStoreKeysLength(const ProfileStore* store, const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  if (!store || store->viaInstaller || !store->text.valid || !section) return -1;
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return -1;
  size_t used = 0, whole = 1;
  if (staged && staged->lines) {
    for (size_t i = 0; i < staged->lineCount; ++i) {
      const StagedLine& line = staged->lines[i];
      if (line.entry) appendToList(line.text + line.keyOffset, line.keyLength, out, size, &used, &whole);
    }
  } else if (original >= 0) {
    appendKeysOf(store->text, static_cast<size_t>(original), out, size, &used, &whole);
  }
  closeList(out, size, used);
  return static_cast<long>(whole);
}

static long profileStoreReadValueLength(const char* section, const char* key, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return withSnapshot([&](const ProfileSnapshot* snapshot) {
    return profileSnapshotGetLength(snapshot, section, key, out, size);
  });
}

static long profileStoreReadKeysLength(const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return withSnapshot([&](const ProfileSnapshot* snapshot) {
    return profileSnapshotKeysLength(snapshot, section, out, size);
  });
}

ProfileStatus profileFileHasSection(const char* path, const char* section) {
  if (!path || path[0] != '/' || !section) return ProfileStatus::missing;
  kqutl16::ProfileText text;
  struct stat status;
  bool exists = false;
  int why = kqutl16::profileTextLoad(path, &text, &status, &exists);
  if (why == ENOMEM) return ProfileStatus::outOfMemory;
  bool found = why == 0 && text.valid && text.bytes && findByName(text, nullptr, section, std::strlen(section)) >= 0;
  kqutl16::profileTextFree(&text);
  return found ? ProfileStatus::ok : ProfileStatus::missing;
}

void profileStoreRefreshInstallerCache() { installer().clearIniCache(); }

#ifdef HYV_TEST_HOOKS
void profileStoreSetLockWait(long milliseconds) { kqutl16::profileLockSetWait(milliseconds); }
#endif

// --- The one result convention: ProfileStatus, lengths as out parameters -------------

namespace {

// A reader's length (>= 0), -1 for a missing section or key, -2 for a file that cannot
// be read, as a status.
ProfileStatus statusOfLength(long got, size_t* length) {
  if (length) *length = got >= 0 ? static_cast<size_t>(got) : 0;
  return got >= 0 ? ProfileStatus::ok : got == -1 ? ProfileStatus::missing : ProfileStatus::failed;
}

ProfileStatus statusOfOpen(bool opened, const ProfileStoreError* error) {
  if (opened) return ProfileStatus::ok;
  return error && error->code == ODBC_ERROR_OUT_OF_MEM ? ProfileStatus::outOfMemory : ProfileStatus::failed;
}

ProfileStatus statusOfSnapshot(ProfileSnapshot* opened, ProfileSnapshot** snapshot) {
  *snapshot = opened;
  if (opened) return ProfileStatus::ok;
  return profileSnapshotPossible() ? ProfileStatus::outOfMemory : ProfileStatus::failed;
}

}  // namespace

ProfileStatus profileStoreOpen(ProfileStore** store, ProfileStoreError* error) {
  *store = storeOpen(error);
  return statusOfOpen(*store != nullptr, error);
}

ProfileStatus profileStoreOpenFile(const char* path, ProfileStore** store, ProfileStoreError* error) {
  return kqutl16::profileStoreOpenFileOn(osPosixFileSystem(), path, store, error);
}

ProfileStatus kqutl16::profileStoreOpenFileOn(const OsFileSystem* fs, const char* path, ProfileStore** store,
                                              ProfileStoreError* error) {
  *store = storeOpenFile(fs, path, error);
  return statusOfOpen(*store != nullptr, error);
}

ProfileStatus profileStoreGet(const ProfileStore* store, const char* section, const char* key, char* out, size_t size,
                              size_t* length) {
  return statusOfLength(profileStoreGetLength(store, section, key, out, size), length);
}

ProfileStatus profileStoreKeys(const ProfileStore* store, const char* section, char* out, size_t size,
                               size_t* length) {
  return statusOfLength(profileStoreKeysLength(store, section, out, size), length);
}

ProfileStatus profileStoreCommit(ProfileStore* store, ProfileStoreError* error) {
  return storeCommit(store, error) == 0 ? ProfileStatus::ok : ProfileStatus::failed;
}

ProfileStatus profileStorePreview(const ProfileStore* store, char** bytes, size_t* size) {
  if (storePreview(store, bytes, size) == 0) return ProfileStatus::ok;
  return store && !store->viaInstaller && store->text.valid ? ProfileStatus::outOfMemory : ProfileStatus::failed;
}

ProfileStatus profileStoreReadValue(const char* section, const char* key, char* out, size_t size, size_t* length) {
  return statusOfLength(profileStoreReadValueLength(section, key, out, size), length);
}

ProfileStatus profileStoreReadKeys(const char* section, char* out, size_t size, size_t* length) {
  return statusOfLength(profileStoreReadKeysLength(section, out, size), length);
}

ProfileStatus profileSnapshotOpen(ProfileSnapshot** snapshot) { return statusOfSnapshot(snapshotOpenWhole(), snapshot); }

ProfileStatus profileSnapshotOpenSection(const char* section, ProfileSnapshot** snapshot) {
  return statusOfSnapshot(snapshotOpenSection(section), snapshot);
}

ProfileStatus profileSnapshotGet(const ProfileSnapshot* snapshot, const char* section, const char* key, char* out,
                                 size_t size, size_t* length) {
  return statusOfLength(profileSnapshotGetLength(snapshot, section, key, out, size), length);
}

ProfileStatus profileSnapshotKeys(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size,
                                  size_t* length) {
  return statusOfLength(profileSnapshotKeysLength(snapshot, section, out, size), length);
}

ProfileStatus profileSnapshotSectionName(const ProfileSnapshot* snapshot, const char* section, char* out,
                                         size_t size, size_t* length) {
  return statusOfLength(profileSnapshotSectionNameLength(snapshot, section, out, size), length);
}

ProfileStatus profileSnapshotNameAt(const ProfileSnapshot* snapshot, size_t index, char* out, size_t size,
                                    size_t* length) {
  return statusOfLength(profileSnapshotNameAtLength(snapshot, index, out, size), length);
}

ProfileStatus profileSnapshotGetAt(const ProfileSnapshot* snapshot, size_t index, const char* key, char* out,
                                   size_t size, size_t* length) {
  return statusOfLength(profileSnapshotGetAtLength(snapshot, index, key, out, size), length);
}

ProfileStatus profileSnapshotSections(const ProfileSnapshot* snapshot, char* out, size_t size, size_t* length) {
  return statusOfLength(profileSnapshotSectionsLength(snapshot, out, size), length);
}

ProfileStatus profileSnapshotPickAt(const ProfileSnapshot* snapshot, size_t index, const char* const* keys,
                                    size_t count, ProfileSnapshotText* name, ProfileSnapshotText* values) {
  return snapshotPickAt(snapshot, index, keys, count, name, values) == 0 ? ProfileStatus::ok : ProfileStatus::missing;
}
