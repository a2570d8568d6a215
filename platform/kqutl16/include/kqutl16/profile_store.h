// The profile store: one request's read-modify-write of the ODBC profile "ODBC.INI".
//
// A request opens the store once. Opening resolves the file the installer would use
// for the current configuration mode (then its real path, so that every writer that
// reaches the file by any path takes the same lock), takes the exclusive lock on
// "<real path>.lock" with a bounded wait, reads the file once and parses it into lines
// that keep every byte. Lookups follow the installer's rules: section and key names
// without regard to case, the first of duplicate sections or keys wins, blanks around
// '=' and at the ends of values are trimmed, lines beginning with '#' or ';' are
// comments, indented lines are ignored.
//
// Changes are staged in memory and reach the file only through profileStoreCommit,
// which builds the new file from the parsed lines with only the changed sections
// rewritten (entries replaced where they stand, other entries and comments kept, new
// sections appended at the end), writes it to a new temporary file in the same
// directory, flushes it, renames it over the original and flushes the directory. A
// failed commit leaves the original byte for byte as it was.
//
// Under iODBC, whose files are resolved by iODBC's rules, entries are written as iODBC
// writes them ("Key = value"). When the installer offers no way to resolve the file (it
// lacks _odbcinst_UserINI and _odbcinst_SystemINI), the store still takes the lock, on the path the installer
// documents, but reads nothing: profileStoreUsesInstaller is then true, and the profile
// access (kqutl16/profile_access.h) works through the installer's own profile functions
// while it holds the store open.
//
// Results: every operation that can fail returns a ProfileStatus (below), and readers
// give lengths as out parameters; a predicate returns bool and a count size_t. One type
// for every result, so that a caller tells "not there" from "could not be read" the same
// way at every call (the store once mixed 0 = ok, 1 = ok, -1 / -2 sentinels and null).
//
// Ownership: the store and all its memory come from ramAlloc; profileStoreClose frees
// it and releases the lock (dropping uncommitted changes). Nothing throws. A store is used by one thread; different stores of one
// process exclude each other through the lock like stores of different processes.
#pragma once
#include <cstddef>

#include "kqutl16/export.h"

struct ProfileStore;

// The result of every store, snapshot and access operation.
enum class ProfileStatus : int {
  ok = 0,       // done; a read copied its text (cut to the buffer; the whole length told)
  missing,      // the section or the key does not exist (a read then holds the empty text)
  outOfMemory,  // nothing was changed
  failed,       // refused: the lock, the file, the installer, or a change the store cannot write
};

// Of a failure, what a caller may act on without reading the message: the lock was
// held by another program for the whole wait (worth a retry), or could not be had at
// all (its lock file cannot be opened or locked); anything else is "other".
enum ProfileStoreFailure : int {
  profileFailureOther = 0,
  profileFailureLockBusy = 1,
  profileFailureLockUnavailable = 2,
};

// Why an operation failed, ready to be posted with SQLPostInstallerError.
struct ProfileStoreError {
  unsigned long code;  // ODBC_ERROR_* (1-22); 0 when nothing failed
  char message[640];   // names the file and the reason
  ProfileStoreFailure failure;  // set with code; profileFailureOther unless the lock failed
};

// The words that the error of a lock held too long by another program holds ("Cannot
// lock PATH: another program is changing it (waited N s)"), so that a program reading
// the posted error can tell a busy lock, worth a retry, from the other failures.
KQ_API extern const char profileLockBusyText[];

// Opens "ODBC.INI" of the current configuration mode into *store. ok, or (with *store
// null and error filled in) outOfMemory or failed (the lock could not be had, the file
// could not be read).
KQ_API ProfileStatus profileStoreOpen(ProfileStore** store, ProfileStoreError* error);
// Opens the profile file at path (absolute; a missing file counts as empty and is
// created by the commit), as profileStoreOpen.
KQ_API ProfileStatus profileStoreOpenFile(const char* path, ProfileStore** store, ProfileStoreError* error);
// The real path of the file that a write of the current configuration mode goes to,
// without taking the lock or reading the file (to tell the user where a write went).
// ok when named, failed (out empty) when no path can be named.
KQ_API ProfileStatus profileStoreWritePath(char* out, size_t size);
// Releases the lock and frees the store; uncommitted changes are dropped. Null is ignored.
KQ_API void profileStoreClose(ProfileStore* store);

// The real path of the file the store works on (also in the installer case).
KQ_API const char* profileStorePath(const ProfileStore* store);
// True when the file could not be resolved and the installer's profile functions must
// be used (under the store's lock); false when the store has read the file.
KQ_API bool profileStoreUsesInstaller(const ProfileStore* store);

// Copies the value of key in section (as the installer would return it) into out,
// NUL-terminated and cut to size; *length (may be null) is the value's whole length.
// missing when the section or the key does not exist (out then holds the empty text).
KQ_API ProfileStatus profileStoreGet(const ProfileStore* store, const char* section, const char* key, char* out,
                                     size_t size, size_t* length);
// ok when the section exists, else missing.
KQ_API ProfileStatus profileStoreHasSection(const ProfileStore* store, const char* section);
// The keys of section (staged changes included), NUL-separated in file order and closed
// by a second NUL, as profileStoreReadKeys lists them; *length the bytes the whole list
// takes. missing when the section does not exist.
KQ_API ProfileStatus profileStoreKeys(const ProfileStore* store, const char* section, char* out, size_t size,
                                      size_t* length);

// Staged changes. Each returns ok, outOfMemory, or failed for a name or value holding a
// line break or a section or key that cannot be written; a failed change leaves the
// staged state as it was.
//
// Sets key in section to value: the first entry of that key is replaced where it
// stands, else the entry is added behind the section's last entry; a missing section
// is appended at the end of the file.
KQ_API ProfileStatus profileStoreSet(ProfileStore* store, const char* section, const char* key, const char* value);
// Takes every entry of key out of section (the other lines stay where they stand). A
// missing section or key is not an error.
KQ_API ProfileStatus profileStoreRemoveKey(ProfileStore* store, const char* section, const char* key);
// Takes the section (its header, entries, comments up to the next section) out. A
// missing section is not an error.
KQ_API ProfileStatus profileStoreRemoveSection(ProfileStore* store, const char* section);
// Renames section from to to in place. missing when from does not exist.
KQ_API ProfileStatus profileStoreRenameSection(ProfileStore* store, const char* from, const char* to);

// Layout repairs that change no value a reader of the file sees, only whether every
// reader sees it: profileRepairByteOrderMark drops a UTF-8 byte-order mark at the start
// of the file (the installer cannot read a file that begins with one), and
// profileRepairIndentedEntries takes the leading blanks off entry lines (the installer
// drops such entries from the second file it reads). Every other byte stays. Only on a
// store with nothing staged; the repaired text is then what profileStoreCommit writes.
// ok (also when there was nothing to repair; *changed says whether anything was), failed
// when changes are staged, outOfMemory (the store is left as it was).
enum : unsigned { profileRepairByteOrderMark = 1u, profileRepairIndentedEntries = 2u };
KQ_API ProfileStatus profileStoreRepairLayout(ProfileStore* store, unsigned repairs, int* changed);

// Writes the staged changes to the file (see above). ok, or failed with error filled in
// and the file left as it was. The lock stays held until close.
KQ_API ProfileStatus profileStoreCommit(ProfileStore* store, ProfileStoreError* error);

// The bytes a commit would write now, without writing anything: *bytes is a block from
// ramAlloc of *size bytes with a NUL behind them, which the caller frees with ramFree.
// ok; outOfMemory, or failed when the store works through the installer or the file is
// one a commit refuses to write (*bytes null on both).
KQ_API ProfileStatus profileStorePreview(const ProfileStore* store, char** bytes, size_t* size);

// Reads one value of "ODBC.INI" of the current configuration mode outside a store,
// without the lock (commits replace the file in one rename, so a reader sees the old
// or the new file whole). In the mode that searches both files the user's file is
// searched first. Returns as profileStoreGet; failed when the files cannot be resolved or
// the read runs out of memory (the profile access then asks the installer).
KQ_API ProfileStatus profileStoreReadValue(const char* section, const char* key, char* out, size_t size,
                                           size_t* length);

// The keys of section in "ODBC.INI" of the current configuration mode, read as
// profileStoreReadValue reads (without the lock, the first file that holds the section):
// NUL-separated in file order, the list closed by a second NUL; *length the bytes the
// whole list takes with its closing NUL; when that exceeds size, out holds only the keys
// that fit whole. missing when the section does not exist; failed as profileStoreReadValue.
KQ_API ProfileStatus profileStoreReadKeys(const char* section, char* out, size_t size, size_t* length);

// Whether the profile file at path (absolute) holds section, read without the lock as
// profileStoreReadValue reads: ok, missing (also for a missing or unreadable file), or
// outOfMemory.
KQ_API ProfileStatus profileFileHasSection(const char* path, const char* section);

// Makes the installer's per-process read cache forget what it read, so that
// SQLGetPrivateProfileString in this process sees a commit at once.
KQ_API void profileStoreRefreshInstallerCache();

// --- Snapshots: many reads from one parse ----------------------------------------
// A snapshot is the parse of every file that "ODBC.INI" of the current configuration
// mode reads (the user's file first in the mode that searches both), taken once and
// without the lock, so that a program that reads many values (a list of data sources)
// reads each file once. It does not follow later changes of the files: take a new one
// after a write. Lookups scan the sections at first and sort their names once they are
// many. Owned by the caller (ramAlloc); one thread at a time.
struct ProfileSnapshot;

// ok with *snapshot set; else *snapshot is null and the result is failed when the files
// cannot be resolved (the profile access then asks the installer) or outOfMemory. A file
// that does not exist, or that the installer refuses to read, holds no section.
KQ_API ProfileStatus profileSnapshotOpen(ProfileSnapshot** snapshot);
// A snapshot of only the first section of that name (without regard to case) in each
// file, for a program that asks about one data source: the files are read in pieces
// and never held whole, and nothing but that section is kept. Its readers answer for
// that section as those of a whole snapshot do; every other section is missing.
KQ_API ProfileStatus profileSnapshotOpenSection(const char* section, ProfileSnapshot** snapshot);
// True when the files of the current mode can be resolved (profileSnapshotOpen then fails
// only for lack of memory), false when the installer must be asked. Allocates nothing.
KQ_API bool profileSnapshotPossible();
KQ_API void profileSnapshotClose(ProfileSnapshot* snapshot);
// A value, as profileStoreReadValue reads it (the first file that holds the section).
KQ_API ProfileStatus profileSnapshotGet(const ProfileSnapshot* snapshot, const char* section, const char* key,
                                        char* out, size_t size, size_t* length);
// The keys of a section, as profileStoreReadKeys lists them.
KQ_API ProfileStatus profileSnapshotKeys(const ProfileSnapshot* snapshot, const char* section, char* out,
                                         size_t size, size_t* length);
// The name of section as the first file that holds it spells it (sections are found
// without regard to case), copied into out as profileSnapshotGet copies a value (*length
// the name's whole length); missing when no file holds the section.
KQ_API ProfileStatus profileSnapshotSectionName(const ProfileSnapshot* snapshot, const char* section, char* out,
                                                size_t size, size_t* length);
// The sections of every file in order, one index for all (the user's file first in the
// mode that searches both), so that a program that reads each data source walks them
// in file order instead of finding each by its name: their count, the name of the
// index-th ("[]" has the empty name), and a value of that very section (a later section
// of a duplicated name reads its own entries here, not the first one's). Both return as
// profileSnapshotGet; missing for an index beyond the count.
KQ_API size_t profileSnapshotSectionCount(const ProfileSnapshot* snapshot);
KQ_API ProfileStatus profileSnapshotNameAt(const ProfileSnapshot* snapshot, size_t index, char* out, size_t size,
                                           size_t* length);
KQ_API ProfileStatus profileSnapshotGetAt(const ProfileSnapshot* snapshot, size_t index, const char* key,
                                          char* out, size_t size, size_t* length);
// The index-th section as a walk reads it, without copying: its name and, for each of
// keys[0, count) (at most 8 non-empty ASCII keys, matched without regard to ASCII case), the value
// of the first entry of that key in that very section, all found in one pass over the
// section's lines. The pieces point into the snapshot and stay valid until it is closed;
// a key without an entry gets a null bytes. ok, or missing for an index beyond the count
// (or more than 8 keys).
struct ProfileSnapshotText {
  const char* bytes;
  size_t length;
};
KQ_API ProfileStatus profileSnapshotPickAt(const ProfileSnapshot* snapshot, size_t index, const char* const* keys,
                                          size_t count, ProfileSnapshotText* name, ProfileSnapshotText* values);
// The section names of every file in order (a name in both files is listed twice, as the
// installer lists it; "[]" is left out), as profileStoreReadKeys returns its list. Unlike
// the installer's own list (cut after about 4 KB of names), never cut short.
KQ_API ProfileStatus profileSnapshotSections(const ProfileSnapshot* snapshot, char* out, size_t size,
                                             size_t* length);

#ifdef HYV_TEST_HOOKS
// --- Test hooks (the test variant of the library only) -------------------------------
// How long an open waits for the lock: milliseconds >= 0, or -1 for the default (the
// environment variable KQUTL16_PROFILE_LOCK_WAIT_MS when set, else 10 seconds). The
// shipped library always waits 10 seconds and reads no variable.
KQ_API void profileStoreSetLockWait(long milliseconds);
// The size of the pieces profileSnapshotOpenSection reads (0: the default, 1 MiB).
KQ_API void profileStoreSetReadPiece(size_t bytes);
#endif  // HYV_TEST_HOOKS
