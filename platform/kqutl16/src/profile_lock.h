// The exclusive lock of a profile file, held by a profile store from its first read to
// its commit.
//
// The lock is flock on "<real path>.lock", a file opened read-write and never through
// a symbolic link, so that only those who may write the lock file can hold the lock.
// When this process creates the lock file, it gets the permissions of the file it
// guards minus every read bit of those who cannot write that file (and, where
// permitted, its owner and group); an existing lock file of ours is corrected the same
// way. The wait is bounded: a held lock is waited for in a blocking flock (on a
// short-lived thread of its own, cancelled at the deadline; no signal or handler of the
// host program is touched), and a lock that cannot be had within the bound fails, never
// an unlocked write. Because flock belongs to the open file, two stores of one process
// exclude each other too. Thread-safe.
// The lock file is opened, looked at and locked through the file-system table fs.
#pragma once

#include "os/file_system.h"

struct ProfileStoreError;

namespace kqutl16 {

// Takes the lock of realPath, waiting at most waitMilliseconds. Returns the lock's
// descriptor, or -1 with error filled in.
int profileLockTake(const OsFileSystem* fs, const char* realPath, long waitMilliseconds, ProfileStoreError* error);
// Releases a lock taken above (-1 is ignored).
void profileLockRelease(const OsFileSystem* fs, int descriptor);

// The wait in force: the test setting, else KQUTL16_PROFILE_LOCK_WAIT_MS, else 10 s.
long profileLockWait();
void profileLockSetWait(long milliseconds);

}  // namespace kqutl16
