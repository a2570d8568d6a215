// The two implementations of a profile access and the dispatch through its table (see
// kqutl16/profile_access.h).
#include "kqutl16/profile_access.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstring>

#include "kqutl16/installer.h"
#include "kqutl16/ram.h"

namespace {

// Texts the installer-backed walk handed out, kept until close.
struct KeptText {
  KeptText* next;
  // Only the first byte of the text; the rest follows in the same allocation. This one byte
  // already pays for the closing NUL.
  char bytes[1];
};

}  // namespace

// One open access. The table picked at open decides which fields are in use: a write access has a
// store, a file-backed read has a snapshot, and an installer-backed read has neither. The unused
// pointers stay null, and the functions below test them to tell the cases apart.
struct ProfileAccess {
  const ProfileAccessMethods* methods;
  ProfileAccessKind kind;
  ProfileStore* store;        // a write access: the lock (and, file-backed, the staged file)
  ProfileSnapshot* snapshot;  // a file-backed read access
  char* focus;                // an installer-backed access about one section, else null
  KeptText* kept;
  // File-backed, this is set once a commit succeeds; installer-backed, as soon as a write is
  // attempted, since there each write goes out directly.
  bool changed;
};

namespace {

constexpr const char kFile[] = "ODBC.INI";
constexpr const char kMissing[] = "\x01";  // the default that tells a missing entry
constexpr size_t kInstallerValueSize = 1024;  // the installer keeps values below about 1000 bytes
constexpr size_t kInstallerListLimit = 1u << 22;

// Copies text[0, length) into out as every reader does: NUL-ended, cut to size.
void copyOut(const char* text, size_t length, char* out, size_t size) {
  if (!out || size == 0) return;
  // Leaves room for the NUL: "hello" into 4 bytes becomes "hel".
  size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// A list (NUL-separated, closed by a second NUL) copied into out with only the items that
// fit whole; *length the bytes the whole list takes.
void copyList(const char* list, char* out, size_t size, size_t* length) {
  // whole starts at 1 for the closing NUL and counts items that no longer fit. For "ab" and "c" it
  // goes 1, 4, 6: with 5 bytes only "ab" is copied, yet the caller learns that 6 are needed. As
  // whole only grows, what is copied is an unbroken run from the start of the list.
  size_t used = 0, whole = 1;
  for (const char* item = list; *item; item += std::strlen(item) + 1) {
    size_t n = std::strlen(item);
    whole += n + 1;
    if (out && whole <= size) {
      std::memcpy(out + used, item, n + 1);
      used += n + 1;
    }
  }
  if (out && size > 0) out[used < size ? used : size - 1] = '\0';
  *length = whole;
}

// --- File-backed: the store (write) or a snapshot (read) ---------------------------

ProfileStatus fileGet(const ProfileAccess* a, const char* section, const char* key, char* out, size_t size,
                      size_t* length) {
  // A write access reads through its store, any other file-backed access through its snapshot.
  return a->store ? profileStoreGet(a->store, section, key, out, size, length)
                  : profileSnapshotGet(a->snapshot, section, key, out, size, length);
}

ProfileStatus fileKeys(const ProfileAccess* a, const char* section, char* out, size_t size, size_t* length) {
  return a->store ? profileStoreKeys(a->store, section, out, size, length)
                  : profileSnapshotKeys(a->snapshot, section, out, size, length);
}

ProfileStatus fileSections(const ProfileAccess* a, char* out, size_t size, size_t* length) {
  *length = 0;
  // Only a snapshot can list sections, so a file-backed write access gets failed here, and
  // likewise for the section name and the walk.
  if (!a->snapshot) return ProfileStatus::failed;
  return profileSnapshotSections(a->snapshot, out, size, length);
}

ProfileStatus fileSectionName(const ProfileAccess* a, const char* section, char* out, size_t size,
                              size_t* length) {
  *length = 0;
  if (!a->snapshot) return ProfileStatus::failed;
  return profileSnapshotSectionName(a->snapshot, section, out, size, length);
}

ProfileStatus fileWalk(const ProfileAccess* a, const char* const* keys, size_t count, ProfileAccessVisit visit,
                       void* context) {
  // The limit is the size of values below; raising it means changing both, and installerWalk as
  // well.
  if (!a->snapshot || count > 8) return ProfileStatus::failed;
  const size_t sections = profileSnapshotSectionCount(a->snapshot);
  ProfileAccessText values[8];
  for (size_t i = 0; i < sections; ++i) {
    ProfileAccessText name{nullptr, 0};
    ProfileStatus status = profileSnapshotPickAt(a->snapshot, i, keys, count, &name, values);
    // Stops at the first failure. Sections visited before it have already been reported, so the
    // visitor must cope with a partial walk.
    if (status != ProfileStatus::ok) return status;
    visit(context, name, values);
  }
  return ProfileStatus::ok;
}

ProfileStatus fileSet(ProfileAccess* a, const char* section, const char* key, const char* value) {
  return profileStoreSet(a->store, section, key, value);
}

ProfileStatus fileRemoveKey(ProfileAccess* a, const char* section, const char* key) {
  return profileStoreRemoveKey(a->store, section, key);
}

ProfileStatus fileRemoveSection(ProfileAccess* a, const char* section) {
  return profileStoreRemoveSection(a->store, section);
}

ProfileStatus fileRenameSection(ProfileAccess* a, const char* from, const char* to) {
  return profileStoreRenameSection(a->store, from, to);
}

ProfileStatus fileCommit(ProfileAccess* a, ProfileStoreError* error) {
  // The set, remove and rename calls above act on the store; the access counts as changed only
  // when this commit succeeds.
  ProfileStatus status = profileStoreCommit(a->store, error);
  if (status == ProfileStatus::ok) a->changed = true;
  return status;
}

// --- Installer-backed ----------------------------------------------------------------

bool outsideFocus(const ProfileAccess* a, const char* section) {
  // Without a focus nothing is outside it. Section names are compared without regard to case.
  return a->focus && section && strcasecmp(a->focus, section) != 0;
}

// A NUL-separated list from the installer (section null: the sections), in a block from
// ramAlloc grown until the list fits (the installer gives no sign of a cut other than a
// full buffer). *list null when out of memory or the list is absurdly long.
ProfileStatus installerList(const char* section, char** list) {
  // The installer could not read its file below 0; 0 is a missing section.
  return profileReadGrowingList(
      [](void* context, char* out, int size) {
        // A null key asks for the key names of the section, and a null section for the section
        // names. The section travels as the context pointer, and its const is only cast away for
        // the trip.
        return installer().SQLGetPrivateProfileString(static_cast<const char*>(context), nullptr, "", out, size,
                                                      kFile);
      },
      const_cast<char*>(section), list);
}

// Asks with kMissing as the default: getting that text back means there is no entry, whereas an
// empty string is an entry with an empty value.
ProfileStatus installerGet(const ProfileAccess* a, const char* section, const char* key, char* out, size_t size,
                           size_t* length) {
  copyOut("", 0, out, size);
  *length = 0;
  if (!section || !*section || !key || outsideFocus(a, section)) return ProfileStatus::missing;
  // The value is read into a buffer of its own, so *length is its full length even when out is
  // null or too small. Callers pass a null out just to learn whether the entry exists.
  char value[kInstallerValueSize];
  value[0] = '\0';
  if (installer().SQLGetPrivateProfileString(section, key, kMissing, value, sizeof(value), kFile) < 0)
    return ProfileStatus::failed;
  value[sizeof(value) - 1] = '\0';
  if (std::strcmp(value, kMissing) == 0) return ProfileStatus::missing;
  *length = std::strlen(value);
  copyOut(value, *length, out, size);
  return ProfileStatus::ok;
}

ProfileStatus installerKeys(const ProfileAccess* a, const char* section, char* out, size_t size, size_t* length) {
  copyOut("", 0, out, size);
  // An empty list needs two NULs, so that a caller stepping through it stops at once.
  if (out && size > 1) out[1] = '\0';
  *length = 0;
  if (!section || !*section || outsideFocus(a, section)) return ProfileStatus::missing;
  char* list = nullptr;
  ProfileStatus status = installerList(section, &list);
  // On failure installerList has left the list null, so there is nothing to free.
  if (status != ProfileStatus::ok) return status;
  // The installer lists no keys for a missing section, and tells no empty one from it.
  if (list[0] != '\0') copyList(list, out, size, length);
  // The status has to be taken from the list before it is freed.
  status = list[0] != '\0' ? ProfileStatus::ok : ProfileStatus::missing;
  ramFree(list);
  return status;
}

// The installer's section list, narrowed to the focus (when it exists).
ProfileStatus installerSectionList(const ProfileAccess* a, char** list) {
  ProfileStatus status = installerList(nullptr, list);
  if (status != ProfileStatus::ok || !a->focus) return status;
  // Narrows the list in place. write never gets ahead of item, so no unread name is overwritten:
  // with the focus "B", the names A, B, C become just B. A focus that does not exist leaves an
  // empty list.
  char* write = *list;
  for (const char* item = *list; *item;) {
    size_t n = std::strlen(item) + 1;
    if (strcasecmp(item, a->focus) == 0) {
      std::memmove(write, item, n);
      write += n;
    }
    item += n;
  }
  *write = '\0';
  return ProfileStatus::ok;
}

ProfileStatus installerSections(const ProfileAccess* a, char* out, size_t size, size_t* length) {
  *length = 0;
  char* list = nullptr;
  ProfileStatus status = installerSectionList(a, &list);
  if (status == ProfileStatus::ok) copyList(list, out, size, length);
  ramFree(list);
  return status;
}

// Finds the section whatever the case of the name asked for and returns it as the installer spells
// it.
ProfileStatus installerSectionName(const ProfileAccess* a, const char* section, char* out, size_t size,
                                   size_t* length) {
  copyOut("", 0, out, size);
  *length = 0;
  if (!section) return ProfileStatus::missing;
  char* list = nullptr;
  ProfileStatus status = installerSectionList(a, &list);
  if (status != ProfileStatus::ok) return status;
  status = ProfileStatus::missing;
  for (const char* item = list; *item; item += std::strlen(item) + 1) {
    if (strcasecmp(item, section) != 0) continue;
    *length = std::strlen(item);
    copyOut(item, *length, out, size);
    status = ProfileStatus::ok;
    break;
  }
  ramFree(list);
  return status;
}

// A copy of text[0, length) kept until the access is closed; null when out of memory.
const char* keep(const ProfileAccess* a, const char* text, size_t length) {
  // The struct already holds one byte of the text, so adding length makes room for the NUL too.
  auto* kept = static_cast<KeptText*>(ramAlloc(sizeof(KeptText) + length));
  if (!kept) return nullptr;
  std::memcpy(kept->bytes, text, length);
  kept->bytes[length] = '\0';
  // A walk takes a const access, but its copies must outlive the call, so the list that
  // closeAccess frees is extended behind the const.
  auto* self = const_cast<ProfileAccess*>(a);
  kept->next = self->kept;
  self->kept = kept;
  return kept->bytes;
}

// Gathers the values of one section, visits it, and goes on to the next. The installer is asked
// once for each key in each section, and the texts given to the visitor stay valid until the
// access is closed.
ProfileStatus installerWalk(const ProfileAccess* a, const char* const* keys, size_t count, ProfileAccessVisit visit,
                            void* context) {
  if (count > 8) return ProfileStatus::failed;
  char* list = nullptr;
  ProfileStatus status = installerSectionList(a, &list);
  // The status is tested before *item because the list is null when reading it failed.
  for (const char* item = list; status == ProfileStatus::ok && *item; item += std::strlen(item) + 1) {
    ProfileAccessText values[8];
    ProfileAccessText name{keep(a, item, std::strlen(item)), std::strlen(item)};
    if (!name.bytes) status = ProfileStatus::outOfMemory;
    for (size_t k = 0; status == ProfileStatus::ok && k < count; ++k) {
      char value[kInstallerValueSize];
      size_t length = 0;
      // Stays null when the entry cannot be read, which the visitor can tell from an empty value:
      // that one has a pointer and length 0.
      values[k] = ProfileAccessText{nullptr, 0};
      if (installerGet(a, item, keys[k], value, sizeof(value), &length) != ProfileStatus::ok) continue;
      // value is reused for the next key, so the visitor is given a kept copy.
      values[k] = ProfileAccessText{keep(a, value, length), length};
      if (!values[k].bytes) status = ProfileStatus::outOfMemory;
    }
    if (status == ProfileStatus::ok) visit(context, name, values);
  }
  ramFree(list);
  return status;
}

// The installer takes a null value as "remove the key" and a null key as "remove the section"; the
// remove functions below rely on both.
ProfileStatus installerWrite(ProfileAccess* a, const char* section, const char* key, const char* value) {
  a->changed = true;
  return installer().SQLWritePrivateProfileString(section, key, value, kFile) ? ProfileStatus::ok
                                                                               : ProfileStatus::failed;
}

ProfileStatus installerSet(ProfileAccess* a, const char* section, const char* key, const char* value) {
  return installerWrite(a, section, key, value);
}

// A missing key or section is left alone (the installer would rewrite the file for it);
// where the installer cannot tell, it is asked to remove it all the same.
ProfileStatus installerRemoveKey(ProfileAccess* a, const char* section, const char* key) {
  size_t length = 0;
  // With no buffer and size 0, only the status of the read matters here.
  if (installerGet(a, section, key, nullptr, 0, &length) == ProfileStatus::missing) return ProfileStatus::ok;
  return installerWrite(a, section, key, nullptr);
}

ProfileStatus installerRemoveSection(ProfileAccess* a, const char* section) {
  size_t length = 0;
  if (installerKeys(a, section, nullptr, 0, &length) == ProfileStatus::missing) return ProfileStatus::ok;
  return installerWrite(a, section, nullptr, nullptr);
}

// The installer renames nothing: the entries of from are read, from (and a section of
// the name to) removed, and the entries written under to.
ProfileStatus installerRenameSection(ProfileAccess* a, const char* from, const char* to) {
  char* keys = nullptr;
  ProfileStatus status = installerList(from, &keys);
  if (status != ProfileStatus::ok) return status;
  // An empty list may be a missing section or one without keys; both are reported as missing, and
  // nothing has been written yet.
  if (keys[0] == '\0') {
    ramFree(keys);
    return ProfileStatus::missing;
  }
  size_t count = 0;
  for (const char* k = keys; *k; k += std::strlen(k) + 1) ++count;
  // There is at least one key here. Three keys take 3 * 1024 bytes, and the value of key i starts
  // at i * 1024.
  auto* values = static_cast<char*>(ramAlloc(count * kInstallerValueSize));
  if (!values) status = ProfileStatus::outOfMemory;
  size_t i = 0;
  for (const char* k = keys; status == ProfileStatus::ok && *k; k += std::strlen(k) + 1, ++i) {
    size_t length = 0;
    installerGet(a, from, k, values + i * kInstallerValueSize, kInstallerValueSize, &length);
  }
  if (status == ProfileStatus::ok) status = installerWrite(a, from, nullptr, nullptr);
  // Names that differ only in case are the same section, which the line above has already removed.
  if (status == ProfileStatus::ok && strcasecmp(from, to) != 0) status = installerRemoveSection(a, to);
  // Goes through the keys in the order in which they were read, so that i leads to the matching
  // value.
  i = 0;
  for (const char* k = keys; status == ProfileStatus::ok && *k; k += std::strlen(k) + 1, ++i)
    status = installerWrite(a, to, k, values + i * kInstallerValueSize);
  ramFree(values);
  ramFree(keys);
  return status;
}

// Each installer write has already gone out on its own, so there is nothing left to commit.
ProfileStatus installerCommit(ProfileAccess*, ProfileStoreError*) { return ProfileStatus::ok; }

// --- Both ----------------------------------------------------------------------------

ProfileStatus readOnlySet(ProfileAccess*, const char*, const char*, const char*) { return ProfileStatus::failed; }
ProfileStatus readOnlyRemoveKey(ProfileAccess*, const char*, const char*) { return ProfileStatus::failed; }
ProfileStatus readOnlyRemoveSection(ProfileAccess*, const char*) { return ProfileStatus::failed; }
ProfileStatus readOnlyRenameSection(ProfileAccess*, const char*, const char*) { return ProfileStatus::failed; }
ProfileStatus readOnlyCommit(ProfileAccess*, ProfileStoreError*) { return ProfileStatus::failed; }

// Serves all four tables, since the fields a kind does not use are null. Texts handed out by an
// installer-backed walk become invalid here.
void closeAccess(ProfileAccess* a) {
  profileStoreClose(a->store);
  profileSnapshotClose(a->snapshot);
  ramFree(a->focus);
  while (KeptText* kept = a->kept) {
    // The next pointer is saved before the node that holds it is freed.
    a->kept = kept->next;
    ramFree(kept);
  }
  ramFree(a);
}

// The entries are matched by position, so their order must be that of the members of
// ProfileAccessMethods. A new operation needs an entry in all four tables.
const ProfileAccessMethods kFileWrite = {fileGet,       fileKeys,          fileSections,      fileSectionName,
                                         fileWalk,      fileSet,           fileRemoveKey,     fileRemoveSection,
                                         fileRenameSection, fileCommit,    closeAccess};
// The read tables put the readOnly functions in the writing slots, so changing a read access
// returns failed and does not reach a null store.
const ProfileAccessMethods kFileRead = {fileGet,       fileKeys,          fileSections,          fileSectionName,
                                        fileWalk,      readOnlySet,       readOnlyRemoveKey,     readOnlyRemoveSection,
                                        readOnlyRenameSection, readOnlyCommit, closeAccess};
const ProfileAccessMethods kInstallerWrite = {installerGet,       installerKeys,      installerSections,
                                              installerSectionName, installerWalk,    installerSet,
                                              installerRemoveKey, installerRemoveSection, installerRenameSection,
                                              installerCommit,    closeAccess};
const ProfileAccessMethods kInstallerRead = {installerGet,         installerKeys,     installerSections,
                                             installerSectionName, installerWalk,     readOnlySet,
                                             readOnlyRemoveKey,    readOnlyRemoveSection, readOnlyRenameSection,
                                             readOnlyCommit,       closeAccess};

ProfileAccess* newAccess(ProfileAccessKind kind) {
  // Zeroed memory and no constructor: closeAccess and the null tests depend on the zeros, and the
  // struct must stay plain data.
  auto* a = static_cast<ProfileAccess*>(ramAllocZ(sizeof(ProfileAccess)));
  if (a) a->kind = kind;
  return a;
}

void fillOutOfMemory(ProfileStoreError* error) {
  if (!error) return;
  error->code = ODBC_ERROR_OUT_OF_MEM;
  std::strcpy(error->message, "Out of memory; the profile was not read");
}

// The one place where the grow-and-retry of a reader runs: first into a small block, then
// into one of the whole length.
template <typename Read>
ProfileStatus readWhole(Read read, bool list, char** text, size_t* length) {
  *text = nullptr;
  *length = 0;
  // Most entries are expected to fit the first block, which saves a separate call for the length.
  size_t size = 256;
  for (int round = 0; round < 2; ++round) {
    char* block = static_cast<char*>(ramAlloc(size));
    if (!block) return ProfileStatus::outOfMemory;
    size_t whole = 0;
    ProfileStatus status = read(block, size, &whole);
    if (status != ProfileStatus::ok) {
      ramFree(block);
      return status;
    }
    // The length of a list includes its closing NUL, that of a text does not. A whole of 256
    // therefore fits 256 bytes as a list, but as a text it needs 257.
    if (list ? whole <= size : whole < size) {
      *text = block;
      *length = whole;
      return ProfileStatus::ok;
    }
    ramFree(block);
    // One more byte for the NUL of a text: a value of 300 bytes is read again into 301.
    size = whole + 1;
  }
  return ProfileStatus::failed;  // the text grew between the two reads
}

}  // namespace

// Chooses the backend once, and every later call goes through the table set here. *access is null
// unless ok is returned, and an opened access must be given to profileAccessClose.
ProfileStatus profileAccessOpen(ProfileAccessKind kind, ProfileAccess** access, ProfileStoreError* error) {
  *access = nullptr;
  ProfileAccess* a = newAccess(kind);
  if (!a) {
    fillOutOfMemory(error);
    return ProfileStatus::outOfMemory;
  }
  ProfileStatus status = ProfileStatus::ok;
  if (kind == ProfileAccessKind::write) {
    // Stands in when the caller wants no error details, so the store has a place to write them
    // either way.
    ProfileStoreError own{};
    status = profileStoreOpen(&a->store, error ? error : &own);
    a->methods = profileStoreUsesInstaller(a->store) ? &kInstallerWrite : &kFileWrite;
  } else if (profileSnapshotPossible()) {
    status = profileSnapshotOpen(&a->snapshot);
    if (status != ProfileStatus::ok) fillOutOfMemory(error);
    a->methods = &kFileRead;
  } else {
    a->methods = &kInstallerRead;
  }
  if (status != ProfileStatus::ok) {
    ramFree(a);
    return status;
  }
  *access = a;
  return ProfileStatus::ok;
}

// Opens a read access about one section only. A snapshot is asked for just that section; with the
// installer, the focus hides the others.
ProfileStatus profileAccessOpenSection(const char* section, ProfileAccess** access) {
  *access = nullptr;
  if (!section) return ProfileStatus::failed;
  ProfileAccess* a = newAccess(ProfileAccessKind::read);
  if (!a) return ProfileStatus::outOfMemory;
  ProfileStatus status = ProfileStatus::ok;
  if (profileSnapshotPossible()) {
    status = profileSnapshotOpenSection(section, &a->snapshot);
    a->methods = &kFileRead;
  } else {
    size_t n = std::strlen(section);
    // A copy of its own, so the caller's string need not outlive the access.
    a->focus = static_cast<char*>(ramAlloc(n + 1));
    if (a->focus) std::memcpy(a->focus, section, n + 1);
    status = a->focus ? ProfileStatus::ok : ProfileStatus::outOfMemory;
    a->methods = &kInstallerRead;
  }
  if (status != ProfileStatus::ok) {
    ramFree(a);
    return status;
  }
  *access = a;
  return ProfileStatus::ok;
}

void profileAccessClose(ProfileAccess* access) {
  // Null is accepted, so a caller can close without checking whether the open succeeded.
  if (access) access->methods->close(access);
}

ProfileStatus profileAccessGet(const ProfileAccess* access, const char* section, const char* key, char* out,
                               size_t size, size_t* length) {
  size_t unused = 0;
  if (!length) length = &unused;
  // Answered before the dispatch, so no backend sees a null section or key in a get; out still
  // ends up empty.
  if (!section || !key) {
    copyOut("", 0, out, size);
    *length = 0;
    return ProfileStatus::missing;
  }
  return access->methods->get(access, section, key, out, size, length);
}

ProfileStatus profileAccessKeys(const ProfileAccess* access, const char* section, char* out, size_t size,
                                size_t* length) {
  // The backends write *length without a test, so a caller that passes null is given a throwaway
  // variable.
  size_t unused = 0;
  return access->methods->keys(access, section, out, size, length ? length : &unused);
}

ProfileStatus profileAccessSections(const ProfileAccess* access, char* out, size_t size, size_t* length) {
  size_t unused = 0;
  return access->methods->sections(access, out, size, length ? length : &unused);
}

ProfileStatus profileAccessSectionName(const ProfileAccess* access, const char* section, char* out, size_t size,
                                       size_t* length) {
  size_t unused = 0;
  return access->methods->sectionName(access, section, out, size, length ? length : &unused);
}

// A file-backed write access asks its store. The others ask for the key list without a buffer and
// use only the status, so with the installer a section without keys counts as missing.
ProfileStatus profileAccessHasSection(const ProfileAccess* access, const char* section) {
  if (!section) return ProfileStatus::missing;
  if (access->methods == &kFileWrite) return profileStoreHasSection(access->store, section);
  size_t length = 0;
  return access->methods->keys(access, section, nullptr, 0, &length);
}

ProfileStatus profileAccessWalk(const ProfileAccess* access, const char* const* keys, size_t count,
                                ProfileAccessVisit visit, void* context) {
  return access->methods->walk(access, keys, count, visit, context);
}

ProfileStatus profileAccessSet(ProfileAccess* access, const char* section, const char* key, const char* value) {
  return access->methods->set(access, section, key, value);
}

ProfileStatus profileAccessRemoveKey(ProfileAccess* access, const char* section, const char* key) {
  return access->methods->removeKey(access, section, key);
}

ProfileStatus profileAccessRemoveSection(ProfileAccess* access, const char* section) {
  return access->methods->removeSection(access, section);
}

ProfileStatus profileAccessRenameSection(ProfileAccess* access, const char* from, const char* to) {
  return access->methods->renameSection(access, from, to);
}

// Needed after changes through a file-backed write access; installer-backed it just returns ok,
// and on a read access it returns failed.
ProfileStatus profileAccessCommit(ProfileAccess* access, ProfileStoreError* error) {
  return access->methods->commit(access, error);
}

bool profileAccessChanged(const ProfileAccess* access) { return access && access->changed; }

const char* profileAccessPath(const ProfileAccess* access) {
  // Only a write access has a store, so a read access and a null one both give the empty string.
  return access && access->store ? profileStorePath(access->store) : "";
}

// Calls the reader with ever larger zeroed buffers until the result clearly fits. On ok the caller
// owns the block and frees it with ramFree; otherwise *list is null.
ProfileStatus profileReadGrowingList(ProfileListReader read, void* context, char** list) {
  *list = nullptr;
  // The sizes are 4096, 16384, 65536 and so on up to the limit of 4194304, six tries at most, and
  // each of them fits an int.
  for (size_t size = 4096; size <= kInstallerListLimit; size *= 4) {
    char* buffer = static_cast<char*>(ramAllocZ(size));
    if (!buffer) return ProfileStatus::outOfMemory;
    int got = read(context, buffer, static_cast<int>(size));
    if (got < 0) {
      ramFree(buffer);
      return ProfileStatus::failed;
    }
    // A nearly full buffer may mean a cut list, so it is tried again larger. With 4096 bytes a
    // result of 4093 is accepted and 4094 is not; accepting also leaves room for the two NULs
    // written next.
    if (static_cast<size_t>(got) + 2 < size) {
      buffer[got] = '\0';
      buffer[got + 1] = '\0';
      *list = buffer;
      return ProfileStatus::ok;
    }
    ramFree(buffer);
  }
  return ProfileStatus::failed;
}

// The returned block comes from ramAlloc and is the caller's to free; *text is null on any other
// status than ok. The same goes for the three functions below.
ProfileStatus profileAccessGetWhole(const ProfileAccess* access, const char* section, const char* key, char** text,
                                    size_t* length) {
  return readWhole([&](char* out, size_t size, size_t* whole) {
    return profileAccessGet(access, section, key, out, size, whole);
  }, false, text, length);
}

// Passes true because the length of a key list already counts its closing NUL.
ProfileStatus profileAccessKeysWhole(const ProfileAccess* access, const char* section, char** text,
                                     size_t* length) {
  return readWhole([&](char* out, size_t size, size_t* whole) {
    return profileAccessKeys(access, section, out, size, whole);
  }, true, text, length);
}

ProfileStatus profileAccessSectionsWhole(const ProfileAccess* access, char** text, size_t* length) {
  return readWhole([&](char* out, size_t size, size_t* whole) {
    return profileAccessSections(access, out, size, whole);
  }, true, text, length);
}

ProfileStatus profileAccessSectionNameWhole(const ProfileAccess* access, const char* section, char** text,
                                            size_t* length) {
  return readWhole([&](char* out, size_t size, size_t* whole) {
    return profileAccessSectionName(access, section, out, size, whole);
  }, false, text, length);
}
