// The profile store: open (resolve, lock, read, parse), lookups over the parse and the
// staged changes, and the commit that writes the parsed bytes back with only the
// changed sections rebuilt.
#include "kqutl16/profile_store.h"
#include "profile_error.h"

#include <fcntl.h>
#include <limits.h>
#include <odbcinst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "kqutl16/installer.h"
#include "kqutl16/ram.h"
#include "profile_commit.h"
#include "profile_lock.h"
#include "profile_path.h"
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
  char path[PATH_MAX];
  int lock;
  bool viaInstaller;
  bool exists;
  struct stat original;
  ProfileText text;
  const char* eol;  // line end of lines we add: that of the file's first line
  StagedSection* staged;
  size_t stagedCount, stagedCapacity;
  SectionLookup lookup;
};

namespace {

void clearError(ProfileStoreError* error) {
  error->code = 0;
  error->message[0] = '\0';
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

ProfileStore* openAt(const char* path, bool viaInstaller, ProfileStoreError* error) {
  auto* store = static_cast<ProfileStore*>(ramAllocZ(sizeof(ProfileStore)));
  if (!store) {
    outOfMemory(error, path);
    return nullptr;
  }
  store->lock = -1;
  store->viaInstaller = viaInstaller;
  store->eol = "\n";
  if (!kqutl16::profileRealPath(path, store->path, sizeof(store->path))) {
    kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot open %s: %s", path, std::strerror(errno));
    ramFree(store);
    return nullptr;
  }
  store->lock = kqutl16::profileLockTake(store->path, kqutl16::profileLockWait(), error);
  if (store->lock < 0) {
    ramFree(store);
    return nullptr;
  }
  if (!viaInstaller) {
    int why = kqutl16::profileTextLoad(store->path, &store->text, &store->original, &store->exists);
    if (why != 0) {
      if (why == ENOMEM) {
        outOfMemory(error, store->path);
      } else {
        kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot read %s: %s", store->path,
                      std::strerror(why));
      }
      profileStoreClose(store);
      return nullptr;
    }
    const char* firstBreak = static_cast<const char*>(std::memchr(store->text.bytes, '\n', store->text.size));
    if (firstBreak && firstBreak > store->text.bytes && firstBreak[-1] == '\r') store->eol = "\r\n";
  }
  return store;
}

// --- Writing the new file -------------------------------------------------------------

struct Output {
  kqutl16::ProfileCommit commit;
  char tail[3] = {0, 0, 0};  // the last bytes written, newest last
  size_t written = 0;

  void put(const char* bytes, size_t length) {
    if (length == 0) return;
    kqutl16::profileCommitWrite(&commit, bytes, length);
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

ProfileStore* profileStoreOpenFile(const char* path, ProfileStoreError* error) {
  clearError(error);
  if (!path || path[0] != '/') {
    kqutl16::profileError(error, ODBC_ERROR_INVALID_PATH, "The profile path %s is not absolute",
                  path ? path : "(null)");
    return nullptr;
  }
  return openAt(path, false, error);
}

ProfileStore* profileStoreOpen(ProfileStoreError* error) {
  clearError(error);
  char path[kInstallerPathSize];
  kqutl16::ProfilePathSource source;
  if (!kqutl16::profileWritePath(path, sizeof(path), &source)) {
    kqutl16::profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot find the ODBC profile: the account has no home directory and ODBCINI is not set");
    return nullptr;
  }
  return openAt(path, source == kqutl16::ProfilePathSource::documented, error);
}

int profileStoreWriteFile(char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  char path[kInstallerPathSize];
  kqutl16::ProfilePathSource source;
  if (!kqutl16::profileWritePath(path, sizeof(path), &source)) return 0;
  if (!kqutl16::profileRealPath(path, out, size)) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

void profileStoreClose(ProfileStore* store) {
  if (!store) return;
  for (size_t i = 0; i < store->stagedCount; ++i) freeStaged(&store->staged[i]);
  ramFree(store->staged);
  kqutl16::profileTextFree(&store->text);
  kqutl16::profileLockRelease(store->lock);
  ramFree(store);
}

const kqutl16::ProfileText& kqutl16::profileStoreText(const ProfileStore* store) { return store->text; }

const char* profileStorePath(const ProfileStore* store) { return store ? store->path : ""; }

int profileStoreUsesInstaller(const ProfileStore* store) { return store && store->viaInstaller ? 1 : 0; }

long profileStoreGet(const ProfileStore* store, const char* section, const char* key, char* out,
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

int profileStoreHasSection(const ProfileStore* store, const char* section) {
  StagedSection* staged = nullptr;
  long original = -1;
  return store && section && findSection(store, section, &staged, &original) ? 1 : 0;
}

WvStatus profileStoreSet(ProfileStore* store, const char* section, const char* key, const char* value) {
  if (!store || store->viaInstaller || !writable(section, key, value)) return 1;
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
  size_t length = keyLength + 1 + valueLength + eolLength;
  char* text = staged ? static_cast<char*>(ramAlloc(length)) : nullptr;
  if (!text || !readLines(store, staged)) {
    // Undo a section staged just now, so that a failure leaves the state as it was.
    if (store->stagedCount > stagedBefore) freeStaged(&store->staged[--store->stagedCount]);
    forgetLookup(store);
    ramFree(text);
    return 1;
  }
  std::memcpy(text, key, keyLength);
  text[keyLength] = '=';
  std::memcpy(text + keyLength + 1, value, valueLength);
  std::memcpy(text + keyLength + 1 + valueLength, staged->eol, eolLength);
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

WvStatus profileStoreRemoveKey(ProfileStore* store, const char* section, const char* key) {
  if (!store || store->viaInstaller || !section || !key) return 1;
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return 0;
  size_t stagedBefore = store->stagedCount;
  if (!staged && !(staged = addStaged(store, original, nullptr))) return 1;
  if (!readLines(store, staged)) {
    if (store->stagedCount > stagedBefore) freeStaged(&store->staged[--store->stagedCount]);
    return 1;
  }
  const size_t keyLength = std::strlen(key);
  size_t kept = 0;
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

WvStatus profileStoreRemoveSection(ProfileStore* store, const char* section) {
  if (!store || store->viaInstaller || !section) return 1;
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, section, &staged, &original)) return 0;
  if (!staged) staged = addStaged(store, original, nullptr);
  if (!staged) return 1;
  staged->removed = true;
  forgetLookup(store);
  return 0;
}

WvStatus profileStoreRenameSection(ProfileStore* store, const char* from, const char* to) {
  if (!store || store->viaInstaller || !from || !writable(to, nullptr, nullptr)) return 1;
  StagedSection* staged = nullptr;
  long original = -1;
  if (!findSection(store, from, &staged, &original)) return 1;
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

WvStatus profileStoreRepairLayout(ProfileStore* store, unsigned repairs, int* changed) {
  *changed = 0;
  if (!store || store->viaInstaller || store->stagedCount != 0) return 1;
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
  ProfileText repaired;
  if (!kqutl16::profileTextParse(bytes, size, &repaired)) return 1;
  kqutl16::profileTextFree(&store->text);
  store->text = repaired;
  *changed = 1;
  return 0;
}

WvStatus profileStoreCommit(ProfileStore* store, ProfileStoreError* error) {
  clearError(error);
  if (!store || store->viaInstaller) {
    kqutl16::profileError(error, ODBC_ERROR_GENERAL_ERR, "The profile store has not read the file");
    return 1;
  }
  const ProfileText& text = store->text;
  if (!text.valid) {
    kqutl16::profileError(error, ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot write %s: it has text before its first section, which the installer cannot "
                  "read; the file was left unchanged",
                  store->path);
    return 1;
  }
  Output out;
  if (!kqutl16::profileCommitBegin(&out.commit, store->path, store->exists ? &store->original : nullptr, error))
    return 1;
  size_t first = text.sectionCount ? text.sections[0].header : text.size;
  out.put(text.bytes, first);
  for (size_t i = 0; i < text.sectionCount; ++i) {
    const StagedSection* s = store->stagedCount ? stagedFor(store, static_cast<long>(i)) : nullptr;
    if (s) {
      writeStaged(store, *s, &out);
    } else {
      const ProfileSection& section = text.sections[i];
      // Runs of unchanged sections go out in one piece.
      size_t j = i + 1;
      while (j < text.sectionCount && !stagedFor(store, static_cast<long>(j))) ++j;
      size_t end = j < text.sectionCount ? text.sections[j].header : text.size;
      out.put(text.bytes + section.header, end - section.header);
      i = j - 1;
    }
  }
  for (size_t i = 0; i < store->stagedCount; ++i)
    if (store->staged[i].original < 0) writeStaged(store, store->staged[i], &out);
  if (!kqutl16::profileCommitFinish(&out.commit, error)) return 1;
  profileStoreRefreshInstallerCache();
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

ProfileSnapshot* profileSnapshotOpen() { return openSnapshot(kqutl16::profileTextLoad); }

ProfileSnapshot* profileSnapshotOpenSection(const char* section) {
  if (!section) return nullptr;
  return openSnapshot([section](const char* path, ProfileText* text, struct stat* status, bool* exists) {
    return kqutl16::profileTextLoadSection(path, section, text, status, exists);
  });
}

void profileStoreSetReadPiece(size_t bytes) { kqutl16::profileTextSetPieceSize(bytes); }

int profileSnapshotPossible() {
  char paths[2][kInstallerPathSize];
  return kqutl16::profileReadPaths(paths, 2) > 0 ? 1 : 0;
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
  ProfileSnapshot* snapshot = profileSnapshotOpen();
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

long profileSnapshotGet(const ProfileSnapshot* snapshot, const char* section, const char* key, char* out,
                        size_t size) {
  if (out && size > 0) out[0] = '\0';
  return readSection(snapshot, section,
                     [&](const ProfileText& text, size_t found) { return valueIn(text, found, key, out, size); });
}

long profileSnapshotKeys(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return readSection(snapshot, section, [&](const ProfileText& text, size_t found) {
    const kqutl16::ProfileSection& s = text.sections[found];
    size_t used = 0, whole = 1;
    ProfileLine line;
    for (size_t pos = s.body; kqutl16::profileTextNextLine(text, s.end, &pos, &line);)
      if (line.kind == ProfileLine::entry)
        appendToList(text.bytes + line.keyStart, line.keyLength, out, size, &used, &whole);
    closeList(out, size, used);
    return static_cast<long>(whole);
  });
}


long profileSnapshotSectionName(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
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

long profileSnapshotNameAt(const ProfileSnapshot* snapshot, size_t index, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  size_t found = 0;
  const ProfileText* text = sectionAt(snapshot, index, &found);
  return text ? sectionNameOf(*text, found, out, size) : -1;
}

long profileSnapshotGetAt(const ProfileSnapshot* snapshot, size_t index, const char* key, char* out, size_t size) {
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

int profileSnapshotPickAt(const ProfileSnapshot* snapshot, size_t index, const char* const* keys, size_t count,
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

long profileSnapshotSections(const ProfileSnapshot* snapshot, char* out, size_t size) {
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

long profileStoreReadValue(const char* section, const char* key, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return withSnapshot([&](const ProfileSnapshot* snapshot) {
    return profileSnapshotGet(snapshot, section, key, out, size);
  });
}

long profileStoreReadKeys(const char* section, char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return withSnapshot([&](const ProfileSnapshot* snapshot) {
    return profileSnapshotKeys(snapshot, section, out, size);
  });
}

int profileFileHasSection(const char* path, const char* section) {
  if (!path || path[0] != '/' || !section) return 0;
  kqutl16::ProfileText text;
  struct stat status;
  bool exists = false;
  int why = kqutl16::profileTextLoad(path, &text, &status, &exists);
  if (why == ENOMEM) return -1;
  int found = why == 0 && text.valid && text.bytes && findByName(text, nullptr, section, std::strlen(section)) >= 0;
  kqutl16::profileTextFree(&text);
  return found;
}

void profileStoreRefreshInstallerCache() { installer().clearIniCache(); }

void profileStoreSetLockWait(long milliseconds) { kqutl16::profileLockSetWait(milliseconds); }
