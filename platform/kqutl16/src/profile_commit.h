// Writing a profile file all or nothing: the new content goes to a new temporary file
// in the same directory (exclusive create, the original's permissions and, where
// permitted, owner), is flushed to disk, renamed over the original, and the directory
// is flushed. Any failure on the way leaves the original as it was and removes the
// temporary file. Temporary files that a killed writer left behind are removed by the
// next commit (the caller holds the profile's lock, so no other commit is running).
// Every file operation goes through the commit's file-system table (fs), which the
// caller may set before profileCommitBegin. One ProfileCommit is used by one thread.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "os/file_system.h"

struct ProfileStoreError;

namespace kqutl16 {

struct ProfileCommit {
  const OsFileSystem* fs = osPosixFileSystem();
  const char* target = nullptr;  // real path of the file being replaced
  int fd = -1;
  int failure = 0;               // errno of the first failure, 0 while all is well
  char temporary[4200] = "";
  char* buffer = nullptr;        // pending output (ramAlloc)
  size_t pending = 0;
  struct stat written {};        // the temporary file once sealed
  bool swapped = false;          // placed by a swap: the original is at temporary now
};

// Creates the temporary file. original is the file's status, or null when it does not
// exist yet (the new file then gets the permissions the umask allows). newSize is the
// size the new file will have: one larger than RLIMIT_FSIZE allows fails here. False
// with error filled in and nothing held.
bool profileCommitBegin(ProfileCommit* commit, const char* target, const struct stat* original,
                        size_t newSize, ProfileStoreError* error);
// Appends bytes. Failures are kept and reported by profileCommitFinish.
void profileCommitWrite(ProfileCommit* commit, const char* bytes, size_t length);
// Flushes and syncs the temporary file and records its status in written; the file
// stays open (fd) so that its bytes can be read back. False with error filled in and
// the commit abandoned.
bool profileCommitSeal(ProfileCommit* commit, ProfileStoreError* error);
// Renames the sealed file over the target and flushes the directory; fd stays open on
// it until profileCommitAbandon. False with error filled in (the original unchanged)
// and the commit abandoned.
bool profileCommitPlace(ProfileCommit* commit, ProfileStoreError* error);
// Places the sealed file as profileCommitPlace does, but by swapping the two names where
// the file system can (else by the rename): the original then stays under the temporary
// name, swapped set, until profileCommitSwapBack or profileCommitAbandon (which removes
// it). A writer that had the original open for writing across the swap can so be given
// its file back. The directory is not flushed yet (that would widen the time in which
// such a writer finishes unseen): profileCommitKeep does it. False with error filled in
// (the original unchanged) and the commit abandoned.
bool profileCommitSwap(ProfileCommit* commit, ProfileStoreError* error);
// Undoes a swap: the original at the target again, the sealed file at the temporary
// name (swapped cleared, fd still on it). False when the swap could not be undone.
bool profileCommitSwapBack(ProfileCommit* commit);
// Makes a swap final: flushes the directory (nothing to do after a rename, which
// flushed it).
void profileCommitKeep(ProfileCommit* commit);
// Seal and place in one.
bool profileCommitFinish(ProfileCommit* commit, ProfileStoreError* error);
// Gives up: removes the temporary file (none once placed; the original once swapped) and
// closes it. Safe after Finish, after Place, after Swap and after a failed Begin.
void profileCommitAbandon(ProfileCommit* commit);

}  // namespace kqutl16
