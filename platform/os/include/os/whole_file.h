// Reading a whole file into memory, with one policy for every reader of the product
// (profiles, resource files, help files): only a regular file is read (a FIFO, device,
// directory or socket is refused at once: the file is opened without waiting and looked
// at before the first read, so a FIFO never blocks the caller), and a file larger than
// the caller's bound is refused with a code of its own.
//
// Memory comes from the caller's allocator, so that each library keeps its own
// accounting; the caller frees OsFileBytes::bytes with it. Thread-safe as the table and
// the allocator it is given.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "os/export.h"
#include "os/file_system.h"

struct OsAllocator {
  void* (*allocate)(size_t size);
  // Grows or shrinks block to size; null on failure (block is then still valid).
  void* (*reallocate)(void* block, size_t size);
  void (*release)(void* block);
};

enum OsReadStatus {
  osReadOk = 0,
  osReadCannotOpen,   // error: open's errno (ENOENT for a missing file)
  osReadNotRegular,   // a FIFO, device, directory or socket
  osReadTooLarge,     // more than the bound
  osReadOutOfMemory,
  osReadFailed,       // error: the errno of fstat, fcntl or read
};

struct OsFileBytes {
  char* bytes = nullptr;  // size bytes and a NUL behind them (from the allocator)
  size_t size = 0;
  struct stat status {};  // the file's status when its reading began
  // True when the file's size, modification time and identity were the same after the
  // read as before it, and the size is what was read: no writer that takes no lock
  // changed it under way.
  bool settled = false;
  int error = 0;          // the errno behind osReadCannotOpen and osReadFailed
};

// Reads the file at path, at most maxBytes of it, through fs. On osReadOk out holds the
// bytes; on any other status it holds none (error and, once fstat has run, status set).
OS_API OsReadStatus osReadWholeFile(const OsFileSystem* fs, const char* path, size_t maxBytes,
                                    const OsAllocator& allocator, OsFileBytes* out);
// The same for a file already open at fd, read from its start (fd stays open).
OS_API OsReadStatus osReadOpenFile(const OsFileSystem* fs, int fd, size_t maxBytes, const OsAllocator& allocator,
                                   OsFileBytes* out);
// Opens path for reading as osReadWholeFile does (without waiting; only a regular file
// is kept, then switched to blocking reads). osReadOk with *fd open and *status set.
OS_API OsReadStatus osOpenRegularFile(const OsFileSystem* fs, const char* path, int* fd, struct stat* status,
                                      int* error);
// The C library's allocator, for callers that keep no accounting of their own.
OS_API const OsAllocator& osMallocAllocator();
