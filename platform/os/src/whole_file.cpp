// Reading a whole regular file into memory, bounded.
#include "os/whole_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// Switches fd to blocking reads once it is known to be a regular file.
int clearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// out->bytes is set only on success, so a failure leaves the caller no block to release.
OsReadStatus fail(OsFileBytes* out, OsReadStatus status, int error) {
  out->error = error;
  return status;
}

}  // namespace

// On success the caller owns *fd and must close it; on failure *fd is -1. O_NONBLOCK keeps the
// open from waiting for a writer when path is a FIFO, and is cleared once the file proves regular.
OsReadStatus osOpenRegularFile(const OsFileSystem* fs, const char* path, int* fd, struct stat* status,
                               int* error) {
  *error = fs->open(fs->state, path, O_RDONLY | O_NONBLOCK, 0, fd);
  if (*error != 0) {
    *fd = -1;
    return osReadCannotOpen;
  }
  OsReadStatus result = osReadOk;
  *error = fs->status(fs->state, *fd, nullptr, true, status);
  if (*error != 0) {
    result = osReadFailed;
  } else if (!S_ISREG(status->st_mode)) {
    result = osReadNotRegular;
  } else if ((*error = clearNonBlocking(*fd)) != 0) {
    result = osReadFailed;
  }
  if (result != osReadOk) {
    fs->close(fs->state, *fd);
    *fd = -1;
  }
  return result;
}

OsReadStatus osReadOpenFile(const OsFileSystem* fs, int fd, size_t maxBytes, const OsAllocator& allocator,
                            OsFileBytes* out) {
  *out = OsFileBytes{};
  // A bound beyond a quarter of the address space is no bound: the sums below stay exact.
  if (maxBytes > SIZE_MAX / 4) maxBytes = SIZE_MAX / 4;
  // The descriptor need not come from osOpenRegularFile, so its type and blocking mode are settled
  // again here.
  if (int why = fs->status(fs->state, fd, nullptr, true, &out->status); why != 0) return fail(out, osReadFailed, why);
  if (!S_ISREG(out->status.st_mode)) return fail(out, osReadNotRegular, 0);
  if (int why = clearNonBlocking(fd); why != 0) return fail(out, osReadFailed, why);
  if (static_cast<unsigned long long>(out->status.st_size) > maxBytes) return fail(out, osReadTooLarge, 0);
  // One byte more than the status tells, to notice a file that grew since; the NUL
  // behind the bytes has a byte of its own.
  size_t capacity = static_cast<size_t>(out->status.st_size) + 1;
  // At most maxBytes + 1 bytes are read, the extra one proving the file too large. With a 5-byte
  // file and a bound of 5, capacity is 6 and the block has 7 bytes.
  if (capacity > maxBytes) capacity = maxBytes + 1;
  char* block = static_cast<char*>(allocator.allocate(capacity + 1));
  if (!block) return fail(out, osReadOutOfMemory, ENOMEM);
  size_t used = 0;
  for (;;) {
    // A full buffer means the file grew past its first size. Capacity doubles up to maxBytes + 1:
    // from 9 to 18, or only to 11 under a bound of 10.
    if (used == capacity) {
      if (used > maxBytes) {
        allocator.release(block);
        return fail(out, osReadTooLarge, 0);
      }
      size_t more = capacity * 2 > maxBytes + 1 ? maxBytes + 1 : capacity * 2;
      void* grown = allocator.reallocate(block, more + 1);
      if (!grown) {
        // reallocate must leave the old block intact when it fails, as realloc does, because that
        // block is released here.
        allocator.release(block);
        return fail(out, osReadOutOfMemory, ENOMEM);
      }
      block = static_cast<char*>(grown);
      capacity = more;
    }
    size_t got = 0;
    if (int why = fs->read(fs->state, fd, block + used, capacity - used, static_cast<long long>(used), &got);
        why != 0) {
      allocator.release(block);
      return fail(out, osReadFailed, why);
    }
    // The request above is never empty, so 0 bytes can only mean the end of the file.
    if (got == 0) break;
    used += got;
  }
  if (used > maxBytes) {
    allocator.release(block);
    return fail(out, osReadTooLarge, 0);
  }
  struct stat after;
  // A mismatch does not fail the read; it only leaves settled false, telling the caller that the
  // file may have changed meanwhile. A failing second status counts as a mismatch too, and after
  // is then not looked at.
  out->settled = fs->status(fs->state, fd, nullptr, true, &after) == 0 && after.st_size == out->status.st_size &&
                 static_cast<size_t>(after.st_size) == used && after.st_mtim.tv_sec == out->status.st_mtim.tv_sec &&
                 after.st_mtim.tv_nsec == out->status.st_mtim.tv_nsec && after.st_ino == out->status.st_ino;
  block[used] = '\0';
  out->bytes = block;
  out->size = used;
  return osReadOk;
}

OsReadStatus osReadWholeFile(const OsFileSystem* fs, const char* path, size_t maxBytes, const OsAllocator& allocator,
                             OsFileBytes* out) {
  *out = OsFileBytes{};
  int fd = -1;
  int error = 0;
  OsReadStatus opened = osOpenRegularFile(fs, path, &fd, &out->status, &error);
  if (opened != osReadOk) return fail(out, opened, error);
  OsReadStatus result = osReadOpenFile(fs, fd, maxBytes, allocator, out);
  // The descriptor is closed whatever the read gave; only the bytes pass to the caller, to be
  // released through the same allocator.
  fs->close(fs->state, fd);
  return result;
}

const OsAllocator& osMallocAllocator() {
  static const OsAllocator allocator = {std::malloc, std::realloc, std::free};
  return allocator;
}
