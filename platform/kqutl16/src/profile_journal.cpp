/*
 * Replaces a profile's bytes without changing which file they live in, and undoes a replacement
 * that stopped halfway. The rewrite loads the new content into memory, makes a checksummed copy of
 * the old content durable, and only then touches the profile. Recovery checks that copy and writes
 * it back through the same overwrite helper; it runs both for a later request and at once when a
 * rewrite fails. Both entry points rely on the caller's lock, since nothing here keeps two writers
 * apart.
 */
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

// Written to disk as it lies in memory, so padding and byte order belong to the format. With the
// 22-byte magic and 8-byte fields it takes 40 bytes, and the saved content starts right after it.
struct Header {
  char magic[kMagicLength];
  uint64_t size;
  uint64_t hash;
};

// 64-bit FNV-1a: it detects a journal cut short or only partly flushed, not deliberate changes.
uint64_t hashOf(const char* bytes, size_t length) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return hash;
}

// False when the name would be cut: snprintf returns the length without the terminator, so n equal
// to size already does not fit.
bool journalPath(const char* path, char* out, size_t size) {
  int n = std::snprintf(out, size, "%s.journal", path);
  return n > 0 && static_cast<size_t>(n) < size;
}

// 0 or the errno; a read that ends early is EIO.
int writeAllAt(const OsFileSystem* fs, int fd, const char* bytes, size_t length, off_t offset) {
  size_t done = 0;
  return fs->write(fs->state, fd, bytes, length, offset, &done);
}

int readAllAt(const OsFileSystem* fs, int fd, char* bytes, size_t length, off_t offset) {
  while (length > 0) {
    size_t got = 0;
    if (int why = fs->read(fs->state, fd, bytes, length, offset, &got); why != 0) return why;
    if (got == 0) return EIO;
    bytes += got;
    length -= got;
    offset += static_cast<off_t>(got);
  }
  return 0;
}

// Makes a created or removed journal name durable, as far as the file system allows: failures are
// ignored. "/etc/odbc.ini" gives "/etc"; "/odbc.ini" has its slash first and gives "/".
void syncDirectoryOf(const OsFileSystem* fs, const char* path) {
  char dir[PATH_MAX];
  const char* slash = std::strrchr(path, '/');
  size_t length = slash && slash != path ? static_cast<size_t>(slash - path) : 1;
  if (length >= sizeof(dir)) return;
  std::memcpy(dir, slash ? path : "/", length);
  dir[length] = '\0';
  (void)fs->syncDirectory(fs->state, dir);
}

// Writes bytes over the file at path and cuts it to their length, flushed. 0 or the errno.
int overwrite(const OsFileSystem* fs, const char* path, const char* bytes, size_t length) {
  int fd = -1;
  int why = fs->open(fs->state, path, O_WRONLY | O_NOFOLLOW, 0, &fd);
  if (why != 0) return why;
  why = writeAllAt(fs, fd, bytes, length, 0);
  // Shorter content leaves an old tail: 60 bytes written over 100 would keep the last 40 without
  // this cut.
  if (why == 0) why = fs->truncate(fs->state, fd, static_cast<long long>(length));
  if (why == 0) why = fs->sync(fs->state, fd);
  fs->close(fs->state, fd);
  return why;
}

}  // namespace

bool profileJournalRecover(const OsFileSystem* fs, const char* path, ProfileStoreError* error) {
  char journal[PATH_MAX + 16];
  // The rewrite refuses a name this long too, so it cannot have left a journal here.
  if (!journalPath(path, journal, sizeof(journal))) return true;
  int fd = -1;
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file check below then
  // rejects.
  if (int why = fs->open(fs->state, journal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd); why != 0) {
    if (why == ENOENT) return true;
    profileError(error, ODBC_ERROR_REQUEST_FAILED,
                 "Cannot put %s back as it was before an interrupted write: its journal %s cannot be read (%s)",
                 path, journal, std::strerror(why));
    return false;
  }
  struct stat status;
  Header header;
  // The order matters: the size test comes before the subtraction, which would otherwise wrap
  // around. A journal of 100 saved bytes is 140 long, and 140 - 40 must equal header.size.
  bool whole = fs->status(fs->state, fd, nullptr, true, &status) == 0 && S_ISREG(status.st_mode) &&
               static_cast<size_t>(status.st_size) >= sizeof(Header) &&
               readAllAt(fs, fd, reinterpret_cast<char*>(&header), sizeof(header), 0) == 0 &&
               std::memcmp(header.magic, kMagic, kMagicLength) == 0 &&
               header.size == static_cast<uint64_t>(status.st_size) - sizeof(Header);
  char* bytes = nullptr;
  if (whole) {
    bytes = static_cast<char*>(ramAlloc(static_cast<size_t>(header.size) + 1));
    if (!bytes) {
      fs->close(fs->state, fd);
      profileError(error, ODBC_ERROR_OUT_OF_MEM, "Out of memory while putting %s back from its journal", path);
      return false;
    }
    whole = readAllAt(fs, fd, bytes, static_cast<size_t>(header.size), sizeof(Header)) == 0 &&
            hashOf(bytes, static_cast<size_t>(header.size)) == header.hash;
  }
  fs->close(fs->state, fd);
  if (whole) {
    // The write was interrupted after the journal was complete: the file may be half
    // rewritten, and gets its former bytes back.
    const int why = overwrite(fs, path, bytes, static_cast<size_t>(header.size));
    ramFree(bytes);
    if (why != 0) {
      profileError(error, ODBC_ERROR_REQUEST_FAILED,
                   "Cannot put %s back as it was before an interrupted write (%s); its journal %s is kept", path,
                   std::strerror(why), journal);
      return false;
    }
  }
  // A journal that is not whole was being written when its writer died, before the file
  // was touched.
  if (int why = fs->unlink(fs->state, journal); why != 0 && why != ENOENT) {
    profileError(error, ODBC_ERROR_REQUEST_FAILED, "Cannot remove the journal %s: %s", journal, std::strerror(why));
    return false;
  }
  // Otherwise a crash could bring the removed journal back, and its bytes would later replace
  // newer content.
  syncDirectoryOf(fs, path);
  return true;
}

bool profileJournalRewrite(const OsFileSystem* fs, const char* path, const struct stat& status, const char* original,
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
  // Read in full before the journal exists, so a failure here leaves nothing to clean up.
  if (int why = readAllAt(fs, source, bytes, newSize, 0); why != 0) {
    ramFree(bytes);
    return failed("new content", why);
  }
  // The journal holds what the profile holds: it gets the profile's group and read
  // rights, so that whoever may write the profile next can put it back.
  int fd = -1;
  // O_EXCL refuses to overwrite an existing journal, which may hold the only good copy; recovery
  // has to come first.
  if (int why = fs->open(fs->state, journal, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, &fd); why != 0) {
    ramFree(bytes);
    return failed("journal", why);
  }
  (void)fchown(fd, static_cast<uid_t>(-1), status.st_gid);
  (void)fchmod(fd, status.st_mode & 0666);
  Header header;
  std::memcpy(header.magic, kMagic, kMagicLength);
  header.size = originalSize;
  header.hash = hashOf(original, originalSize);
  int why = writeAllAt(fs, fd, reinterpret_cast<const char*>(&header), sizeof(header), 0);
  if (why == 0) why = writeAllAt(fs, fd, original, originalSize, sizeof(header));
  if (why == 0) why = fs->sync(fs->state, fd);
  fs->close(fs->state, fd);
  if (why != 0) {
    (void)fs->unlink(fs->state, journal);
    ramFree(bytes);
    return failed("journal", why);
  }
  // The journal's name must be on disk before the first byte of the profile changes, or a crash
  // could leave a half-written profile with nothing to restore it from.
  syncDirectoryOf(fs, path);
  why = overwrite(fs, path, bytes, newSize);
  ramFree(bytes);
  if (why != 0) {
    // Put back at once what may have been written; the journal stays for the next
    // request when even that fails.
    ProfileStoreError ignored;
    (void)profileJournalRecover(fs, path, &ignored);
    return failed("rewrite", why);
  }
  (void)fs->unlink(fs->state, journal);
  syncDirectoryOf(fs, path);
  return true;
}

}  // namespace kqutl16
