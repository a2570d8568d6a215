// Profile access: the one way the setup library and its tool read and write the data
// sources of "ODBC.INI" of the current configuration mode.
//
// An access is a narrow table of operations (ProfileAccessMethods) behind a handle, in
// the manner of a virtual file system: get a value, list a section's keys, list the
// sections, find a section, set, remove a key, remove or rename a section, commit, close.
// Two implementations stand behind it, and which one a request gets is decided once, when
// it opens the access, from what the bound installer can do:
// - file-backed: the profile store's own parse of the file the installer uses. A write
//   access is a ProfileStore (the exclusive lock, one read, changes staged in memory and
//   written by one all-or-nothing commit); a read access is a ProfileSnapshot (no lock,
//   each file read once).
// - installer-backed, where the installer cannot name its file: the installer's own
//   SQLGetPrivateProfileString / SQLWritePrivateProfileString through kqutl16's installer
//   table. A write access still holds the store's lock on the file the installer
//   documents; its changes reach the file at once (a failure can leave it part-written),
//   and its commit writes nothing more.
// Callers never ask which one they have: both answer the same operations alike.
//
// Results. Every operation returns a ProfileStatus (kqutl16/profile_store.h), and reads
// give lengths as out parameters, as the store's own functions do. Readers
// copy into out, NUL-terminated and cut to size (out may be null when size is 0), and set
// *length to the whole length (a list: the bytes it takes with its closing NUL), so that a
// caller sees a cut by *length >= size. The profileAccess*Whole readers do the one
// grow-and-retry and hand back a block from ramAlloc.
//
// Ownership: the access and everything it allocates come from ramAlloc; close frees it,
// drops what was not committed and releases the lock. Pieces handed out by
// profileAccessWalk stay valid until close. One thread uses an access at a time.
#pragma once
#include <cstddef>

#include "kqutl16/export.h"
#include "kqutl16/profile_store.h"

// What a request does with the profile: only reads (no lock, nothing can be staged), or
// reads and writes under the exclusive lock.
enum class ProfileAccessKind { read, write };

struct ProfileAccess;

// A piece of the profile's text, not NUL-terminated; a null bytes means "no such entry".
using ProfileAccessText = ProfileSnapshotText;

// Called by profileAccessWalk for each section in file order with its name and the values
// of the keys asked for. The pieces stay valid until the access is closed.
using ProfileAccessVisit = void (*)(void* context, ProfileAccessText name, const ProfileAccessText* values);

struct ProfileAccessMethods {
  ProfileStatus (*get)(const ProfileAccess*, const char* section, const char* key, char* out, size_t size,
                       size_t* length);
  ProfileStatus (*keys)(const ProfileAccess*, const char* section, char* out, size_t size, size_t* length);
  ProfileStatus (*sections)(const ProfileAccess*, char* out, size_t size, size_t* length);
  ProfileStatus (*sectionName)(const ProfileAccess*, const char* section, char* out, size_t size, size_t* length);
  ProfileStatus (*walk)(const ProfileAccess*, const char* const* keys, size_t count, ProfileAccessVisit visit,
                        void* context);
  ProfileStatus (*set)(ProfileAccess*, const char* section, const char* key, const char* value);
  ProfileStatus (*removeKey)(ProfileAccess*, const char* section, const char* key);
  ProfileStatus (*removeSection)(ProfileAccess*, const char* section);
  ProfileStatus (*renameSection)(ProfileAccess*, const char* from, const char* to);
  ProfileStatus (*commit)(ProfileAccess*, ProfileStoreError* error);
  void (*close)(ProfileAccess*);
};

// Opens "ODBC.INI" of the current configuration mode for kind, choosing the
// implementation (see above). ok with *access set; else *access is null and error (may be
// null for a read) says why: outOfMemory, or failed (the lock could not be had, the file
// could not be read, no file can be named).
KQ_API ProfileStatus profileAccessOpen(ProfileAccessKind kind, ProfileAccess** access, ProfileStoreError* error);
// A read access that keeps only the first section of that name in each file (for a
// program that asks about one data source); every other section reads as missing. The
// installer-backed form asks the installer about that section only.
KQ_API ProfileStatus profileAccessOpenSection(const char* section, ProfileAccess** access);
// Frees the access (uncommitted changes are dropped, the lock released). Null is ignored.
KQ_API void profileAccessClose(ProfileAccess* access);

// The operations, through the access's table. Writes on a read access fail.
// A value of key in section (as the installer would return it).
KQ_API ProfileStatus profileAccessGet(const ProfileAccess* access, const char* section, const char* key, char* out,
                                      size_t size, size_t* length);
// The keys of section, NUL-separated in file order, the list closed by a second NUL; a
// list that does not fit holds only the keys that fit whole.
KQ_API ProfileStatus profileAccessKeys(const ProfileAccess* access, const char* section, char* out, size_t size,
                                       size_t* length);
// The section names of every file in order, as profileAccessKeys lists keys ("[]" left
// out; a name in both files listed twice, as the installer lists it).
KQ_API ProfileStatus profileAccessSections(const ProfileAccess* access, char* out, size_t size, size_t* length);
// The name of section as the file spells it (sections are found without regard to case).
KQ_API ProfileStatus profileAccessSectionName(const ProfileAccess* access, const char* section, char* out,
                                              size_t size, size_t* length);
// ok when section exists, missing when not.
KQ_API ProfileStatus profileAccessHasSection(const ProfileAccess* access, const char* section);
// Visits every section in file order with the values of keys[0, count) (at most 8
// non-empty ASCII keys, matched without regard to case) of that very section.
KQ_API ProfileStatus profileAccessWalk(const ProfileAccess* access, const char* const* keys, size_t count,
                                       ProfileAccessVisit visit, void* context);
// Sets key in section to value (the entry replaced where it stands, else added at the end
// of the section; a missing section appended at the end of the file).
KQ_API ProfileStatus profileAccessSet(ProfileAccess* access, const char* section, const char* key, const char* value);
// Takes every entry of key out of section; a missing section or key is no error.
KQ_API ProfileStatus profileAccessRemoveKey(ProfileAccess* access, const char* section, const char* key);
// Takes the section out; a missing section is no error.
KQ_API ProfileStatus profileAccessRemoveSection(ProfileAccess* access, const char* section);
// Renames section from to to (a section of the name to gives way); missing when from
// does not exist.
KQ_API ProfileStatus profileAccessRenameSection(ProfileAccess* access, const char* from, const char* to);
// Makes the changes reach the file; failed with error filled in (the file left as it was
// where the implementation stages). The lock stays held until close.
KQ_API ProfileStatus profileAccessCommit(ProfileAccess* access, ProfileStoreError* error);
// Whether the file may have changed through this access: a commit that wrote, or a change
// of an implementation that writes at once (also one that then failed).
KQ_API bool profileAccessChanged(const ProfileAccess* access);
// The real path of the file a write access works on ("" for a read access).
KQ_API const char* profileAccessPath(const ProfileAccess* access);

// The whole value / key list / section list in a block from ramAlloc (*text, NUL-ended,
// the caller frees it with ramFree; *length its length without the closing NUL for a
// value, with both NULs for a list). On anything but ok, *text is null.
KQ_API ProfileStatus profileAccessGetWhole(const ProfileAccess* access, const char* section, const char* key,
                                           char** text, size_t* length);
KQ_API ProfileStatus profileAccessKeysWhole(const ProfileAccess* access, const char* section, char** text,
                                            size_t* length);
KQ_API ProfileStatus profileAccessSectionsWhole(const ProfileAccess* access, char** text, size_t* length);
KQ_API ProfileStatus profileAccessSectionNameWhole(const ProfileAccess* access, const char* section, char** text,
                                                   size_t* length);

// A NUL-separated list read through read, a reader with the installer's contract (fills
// out of size bytes, returns the bytes it used or -1 when it cannot read, and cuts a long
// list without a sign at a full buffer): the buffer grows until the list fits, up to
// 4 MiB. ok with *list a block from ramAlloc closed by two NULs; else *list is null and
// the result is outOfMemory, or failed (the reader failed, or the list would not fit).
using ProfileListReader = int (*)(void* context, char* out, int size);
KQ_API ProfileStatus profileReadGrowingList(ProfileListReader read, void* context, char** list);
