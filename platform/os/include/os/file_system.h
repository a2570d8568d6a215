// The file operations that the profile store and the readers of whole files use, as a
// narrow table of function pointers: one implementation over the POSIX calls ships
// (osPosixFileSystem); tests put another in its place (one that loses, at a simulated
// power cut, whatever was not flushed to disk).
//
// Descriptors are the kernel's in every implementation, so a caller may also apply the
// calls the table leaves out (fchmod, fchown, fcntl, the extended attributes) to them.
// Every operation returns 0 or the errno of the failure; a call interrupted by a signal
// is repeated inside the operation, never reported as EINTR.
//
// Ownership: a table and its state belong to whoever made it and must outlive every
// use. The POSIX table is a constant without state and may be used by any thread at
// any time; another implementation says what its threads may do.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "os/export.h"

struct OsFileSystem {
  void* state;  // the implementation's own; passed to each operation
  // open(2): *fd the new descriptor (O_CLOEXEC is added).
  int (*open)(void* state, const char* path, int flags, mode_t mode, int* fd);
  int (*close)(void* state, int fd);
  // At most count bytes from offset (pread), or from the file position when offset is
  // negative; *done what was read (0 at the end of the file).
  int (*read)(void* state, int fd, void* buffer, size_t count, long long offset, size_t* done);
  // All count bytes at offset (pwrite), or at the file position when offset is negative;
  // *done what was written before a failure.
  int (*write)(void* state, int fd, const void* bytes, size_t count, long long offset, size_t* done);
  // Flushes the file's bytes and size to disk (fsync).
  int (*sync)(void* state, int fd);
  int (*truncate)(void* state, int fd, long long size);
  // Flushes a directory's entries (names created, renamed or removed in it) to disk.
  int (*syncDirectory)(void* state, const char* path);
  int (*rename)(void* state, const char* from, const char* to);
  int (*unlink)(void* state, const char* path);
  // fstat of fd when path is null, else stat (lstat when follow is false) of path.
  int (*status)(void* state, int fd, const char* path, bool follow, struct stat* out);
  // flock(2) with operation LOCK_EX, LOCK_SH or LOCK_UN, optionally | LOCK_NB.
  int (*lock)(void* state, int fd, int operation);
  // Swaps what the two existing names stand for, in one step (renameat2 with
  // RENAME_EXCHANGE); EINVAL where the file system cannot. May be null: not supported.
  int (*exchange)(void* state, const char* first, const char* second);
};

// The shipped implementation over the POSIX calls.
OS_API const OsFileSystem* osPosixFileSystem();

