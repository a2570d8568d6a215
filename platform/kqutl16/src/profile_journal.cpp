#include "profile_journal.h"

#include <fcntl.h>
#include <limits.h>
#include <odbcinst.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "profile_error.h"

namespace kqutl16 {

namespace {

constexpr char kMagic[] = "hyv-profile-journal 1\n";
constexpr size_t kMagicLength = sizeof(kMagic) - 1;

struct Header {
  char magic[kMagicLength];
  uint64_t size;
  uint64_t hash;
};

uint64_t hashOf(const char* bytes, size_t length) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return hash;
}

bool journalPath(const char* path, char* out, size_t size) {
  int n = std::snprintf(out, size, "%s.journal", path);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool writeAllAt(int fd, const char* bytes, size_t length, off_t offset) {
  while (length > 0) {
    ssize_t done = pwrite(fd, bytes, length, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    length -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

bool readAllAt(int fd, char* bytes, size_t length, off_t offset) {
  while (length > 0) {
    ssize_t got = pread(fd, bytes, length, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    length -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

void syncDirectoryOf(const char* path) {
  char dir[PATH_MAX];
  const char* slash = std::strrchr(path, '/');
  size_t length = slash && slash != path ? static_cast<size_t>(slash - path) : 1;
  if (length >= sizeof(dir)) return;
  std::memcpy(dir, slash ? path : "/", length);
  dir[length] = '\0';
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

// Writes bytes over the file open at fd and cuts it to their length, flushed.
bool overwrite(int fd, const char* bytes, size_t length) {
  return writeAllAt(fd, bytes, length, 0) && ftruncate(fd, static_cast<off_t>(length)) == 0 && fsync(fd) == 0;
}

}  // namespace

bool profileJournalRecover(const char* path, ProfileStoreError* error) {
  char journal[PATH_MAX + 16];
  if (!journalPath(path, journal, sizeof(journal))) return true;
  int fd = open(journal, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    profileError(error, ODBC_ERROR_REQUEST_FAILED,
                 "Cannot put %s back as it was before an interrupted write: its journal %s cannot be read (%s)",
                 path, journal, std::strerror(errno));
    return false;
  }
  struct stat status;
  Header header;
  bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
               static_cast<size_t>(status.st_size) >= sizeof(Header) && readAllAt(fd, reinterpret_cast<char*>(&header), sizeof(header), 0) &&
               std::memcmp(header.magic, kMagic, kMagicLength) == 0 &&
               header.size == static_cast<uint64_t>(status.st_size) - sizeof(Header);
  char* bytes = nullptr;
  if (whole) {
    bytes = static_cast<char*>(ramAlloc(static_cast<size_t>(header.size) + 1));
    if (!bytes) {
      close(fd);
      profileError(error, ODBC_ERROR_OUT_OF_MEM, "Out of memory while putting %s back from its journal", path);
      return false;
    }
    whole = readAllAt(fd, bytes, static_cast<size_t>(header.size), sizeof(Header)) &&
            hashOf(bytes, static_cast<size_t>(header.size)) == header.hash;
  }
  close(fd);
  if (whole) {
    // The write was interrupted after the journal was complete: the file may be half
    // rewritten, and gets its former bytes back.
    int target = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool restored = target >= 0 && overwrite(target, bytes, static_cast<size_t>(header.size));
    int why = errno;
    if (target >= 0) close(target);
    ramFree(bytes);
    if (!restored) {
      profileError(error, ODBC_ERROR_REQUEST_FAILED,
                   "Cannot put %s back as it was before an interrupted write (%s); its journal %s is kept", path,
                   std::strerror(why), journal);
      return false;
    }
  }
  // A journal that is not whole was being written when its writer died, before the file
  // was touched.
  if (unlink(journal) != 0 && errno != ENOENT) {
    profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot remove the journal %s: %s", journal, std::strerror(errno));
    return false;
  }
  syncDirectoryOf(path);
  return true;
}

bool profileJournalRewrite(const char* path, const struct stat& status, const char* original,
                           size_t originalSize, int source, size_t newSize, ProfileStoreError* error) {
  auto failed = [&](const char* step, int why) {
    profileError(error, why == ENOMEM ? ODBC_ERROR_OUT_OF_MEM : ODBC_ERROR_WRITING_SYSINFO_FAILED,
                 "Cannot write %s in place (%s: %s); the file was left unchanged", path, step, std::strerror(why));
    return false;
  };
  char journal[PATH_MAX + 16];
  if (!journalPath(path, journal, sizeof(journal))) return failed("journal name", ENAMETOOLONG);
  char* bytes = static_cast<char*>(ramAlloc(newSize + 1));
  if (!bytes) return failed("new content", ENOMEM);
  if (!readAllAt(source, bytes, newSize, 0)) {
    int why = errno ? errno : EIO;
    ramFree(bytes);
    return failed("new content", why);
  }
  // The journal holds what the profile holds: it gets the profile's group and read
  // rights, so that whoever may write the profile next can put it back.
  int fd = open(journal, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int why = errno;
    ramFree(bytes);
    return failed("journal", why);
  }
  (void)fchown(fd, static_cast<uid_t>(-1), status.st_gid);
  (void)fchmod(fd, status.st_mode & 0666);
  Header header;
  std::memcpy(header.magic, kMagic, kMagicLength);
  header.size = originalSize;
  header.hash = hashOf(original, originalSize);
  bool journaled = writeAllAt(fd, reinterpret_cast<const char*>(&header), sizeof(header), 0) &&
                   writeAllAt(fd, original, originalSize, sizeof(header)) && fsync(fd) == 0;
  int why = errno;
  close(fd);
  if (!journaled) {
    unlink(journal);
    ramFree(bytes);
    return failed("journal", why ? why : EIO);
  }
  syncDirectoryOf(path);
  int target = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool written = target >= 0 && overwrite(target, bytes, newSize);
  why = errno;
  if (target >= 0) close(target);
  ramFree(bytes);
  if (!written) {
    // Put back at once what may have been written; the journal stays for the next
    // request when even that fails.
    ProfileStoreError ignored;
    (void)profileJournalRecover(path, &ignored);
    return failed("rewrite", why ? why : EIO);
  }
  unlink(journal);
  syncDirectoryOf(path);
  return true;
}

}  // namespace kqutl16
