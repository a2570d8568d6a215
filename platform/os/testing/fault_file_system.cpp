// The power-cut double of the file-system table.
#include "fault_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs operations on the real file system while remembering what a power cut would leave behind.
// Contents are kept as numbered files with the bytes of their last sync, and names separately as
// bindings to those numbers, so that syncing a file and syncing its directory count on their own.
// Operations other than close first pass through powered, which can trigger the cut; the cut puts
// the real files back to their durable state, and those operations then give EIO. A name must be
// looked up with fileAt before the real operation changes it.
constexpr int kAbsent = -1;     // no file at the name
constexpr int kUntracked = -2;  // not a regular file: not modelled

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool readAll(int fd, std::string* out) {
  out->clear();
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t got = pread(fd, buffer, sizeof(buffer), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    out->append(buffer, static_cast<size_t>(got));
    at += got;
  }
}

// The bytes of the file open at fd, also when fd was opened for writing only.
bool readDescriptor(int fd, std::string* out) {
  if (readAll(fd, out)) return true;
  // pread gives EBADF on a write-only descriptor; reopening through /proc reaches the same file
  // even if it was renamed or unlinked since.
  if (errno != EBADF) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int again = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (again < 0) return false;
  const bool read = readAll(again, out);
  ::close(again);
  return read;
}

}  // namespace

struct OsFaultFileSystem {
  OsFileSystem table;
  // Only grows, so a file number stays valid as an index after the file's names are gone.
  std::vector<std::string> synced;             // per file: its bytes at its last sync
  std::map<std::string, int> bound;            // name -> file, for every name the double saw
  std::map<std::string, std::map<std::string, int>> unsynced;  // directory -> name -> file at its last sync
  std::map<int, int> open;                     // descriptor -> file
  long countdown = 0;
  bool cut = false;
};

namespace {

const OsFileSystem* posix() { return osPosixFileSystem(); }

OsFaultFileSystem* self(void* state) { return static_cast<OsFaultFileSystem*>(state); }

// Counts an operation; false when the power is (now) off.
bool powered(OsFaultFileSystem* fault) {
  if (fault->cut) return false;
  if (fault->countdown > 0 && --fault->countdown == 0) {
    osFaultPowerCut(fault);
    return false;
  }
  return true;
}

// The file a name stands for now; a regular file seen for the first time counts as
// synced with the bytes it holds.
int fileAt(OsFaultFileSystem* fault, const std::string& path) {
  auto known = fault->bound.find(path);
  // A known name is answered from bound without asking the disk, so such names must be changed
  // only through the table.
  if (known != fault->bound.end()) return known->second;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? kAbsent : kUntracked;
  if (!S_ISREG(status.st_mode)) return kUntracked;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  std::string bytes;
  const bool read = fd >= 0 && readAll(fd, &bytes);
  if (fd >= 0) ::close(fd);
  if (!read) return kUntracked;
  fault->synced.push_back(bytes);
  const int file = static_cast<int>(fault->synced.size()) - 1;
  fault->bound[path] = file;
  return file;
}

// Records, before the name changes, what it stood for at its directory's last sync.
void nameChanges(OsFaultFileSystem* fault, const std::string& path, int before) {
  // If synced file 0 at "d/a" is unlinked and "d/a" is created again, the entry stays 0 and does
  // not become kAbsent, so a cut brings file 0 back.
  auto& changed = fault->unsynced[directoryOf(path)];
  changed.emplace(path, before);  // the first change since the sync holds the synced binding
}

int faultOpen(void* state, const char* path, int flags, mode_t mode, int* fd) {
  OsFaultFileSystem* fault = self(state);
  *fd = -1;
  if (!powered(fault)) return EIO;
  // Looked up before the open, since O_CREAT or O_TRUNC would already have changed the name or the
  // bytes.
  const int before = fileAt(fault, path);
  if (int why = posix()->open(nullptr, path, flags, mode, fd); why != 0) return why;
  if (before == kAbsent) {
    nameChanges(fault, path, kAbsent);
    // A new file starts with empty synced bytes: until its own sync, a cut that keeps its name
    // leaves it empty.
    fault->synced.emplace_back();
    const int file = static_cast<int>(fault->synced.size()) - 1;
    fault->bound[path] = file;
    fault->open[*fd] = file;
  } else if (before != kUntracked) {
    fault->open[*fd] = before;
  }
  return 0;
}

int faultClose(void* state, int fd) {
  // Closing is not counted and works after the cut, so descriptors can still be given back. The
  // entry goes because a later open can reuse the number.
  self(state)->open.erase(fd);
  return posix()->close(nullptr, fd);
}

int faultRead(void* state, int fd, void* buffer, size_t count, long long offset, size_t* done) {
  *done = 0;
  if (!powered(self(state))) return EIO;
  return posix()->read(nullptr, fd, buffer, count, offset, done);
}

int faultWrite(void* state, int fd, const void* bytes, size_t count, long long offset, size_t* done) {
  *done = 0;
  if (!powered(self(state))) return EIO;
  return posix()->write(nullptr, fd, bytes, count, offset, done);
}

int faultSync(void* state, int fd) {
  OsFaultFileSystem* fault = self(state);
  if (!powered(fault)) return EIO;
  if (int why = posix()->sync(nullptr, fd); why != 0) return why;
  auto file = fault->open.find(fd);
  // The bytes are read through the descriptor and not by name, because the file may have been
  // renamed since it was opened.
  if (file != fault->open.end() && !readDescriptor(fd, &fault->synced[static_cast<size_t>(file->second)])) return errno;
  return 0;
}

int faultTruncate(void* state, int fd, long long size) {
  if (!powered(self(state))) return EIO;
  return posix()->truncate(nullptr, fd, size);
}

int faultSyncDirectory(void* state, const char* path) {
  OsFaultFileSystem* fault = self(state);
  if (!powered(fault)) return EIO;
  if (int why = posix()->syncDirectory(nullptr, path); why != 0) return why;
  // With the entry gone, the current bindings count as durable. path must be spelled as
  // directoryOf gives it, "d" for "d/a", to match the entry.
  fault->unsynced.erase(path);
  return 0;
}

int faultRename(void* state, const char* from, const char* to) {
  OsFaultFileSystem* fault = self(state);
  if (!powered(fault)) return EIO;
  const int moved = fileAt(fault, from), replaced = fileAt(fault, to);
  if (int why = posix()->rename(nullptr, from, to); why != 0) return why;
  if (moved == kUntracked || replaced == kUntracked) return 0;
  // Each name is recorded under its own directory: after a move between directories, syncing one
  // still leaves the other name to revert.
  nameChanges(fault, from, moved);
  nameChanges(fault, to, replaced);
  fault->bound[to] = moved;
  fault->bound[from] = kAbsent;
  return 0;
}

int faultExchange(void* state, const char* first, const char* second) {
  OsFaultFileSystem* fault = self(state);
  if (!powered(fault)) return EIO;
  const int a = fileAt(fault, first), b = fileAt(fault, second);
  if (int why = posix()->exchange(nullptr, first, second); why != 0) return why;
  if (a == kUntracked || b == kUntracked) return 0;
  nameChanges(fault, first, a);
  nameChanges(fault, second, b);
  fault->bound[first] = b;
  fault->bound[second] = a;
  return 0;
}

int faultUnlink(void* state, const char* path) {
  OsFaultFileSystem* fault = self(state);
  if (!powered(fault)) return EIO;
  const int removed = fileAt(fault, path);
  if (int why = posix()->unlink(nullptr, path); why != 0) return why;
  if (removed == kUntracked) return 0;
  nameChanges(fault, path, removed);
  fault->bound[path] = kAbsent;
  return 0;
}

int faultStatus(void* state, int fd, const char* path, bool follow, struct stat* out) {
  if (!powered(self(state))) return EIO;
  return posix()->status(nullptr, fd, path, follow, out);
}

int faultLock(void* state, int fd, int operation) {
  if (!powered(self(state))) return EIO;
  return posix()->lock(nullptr, fd, operation);
}

// Puts bytes at path as a new file (the name then stands for it alone).
void place(const std::string& path, const std::string& bytes) {
  const std::string scratch = path + ".power-cut";
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t done = 0;
  const bool written = posix()->write(nullptr, fd, bytes.data(), bytes.size(), 0, &done) == 0;
  ::close(fd);
  // Renaming replaces the name without touching the old file, which other names or open
  // descriptors may still refer to; on failure the scratch file is removed.
  if (!written || ::rename(scratch.c_str(), path.c_str()) != 0) ::unlink(scratch.c_str());
}

}  // namespace

OsFaultFileSystem* osFaultCreate() {
  auto* fault = new OsFaultFileSystem;
  fault->table = OsFileSystem{fault,         faultOpen,          faultClose,  faultRead,   faultWrite,  faultSync,
                              faultTruncate, faultSyncDirectory, faultRename, faultUnlink, faultStatus, faultLock,
                              faultExchange};
  return fault;
}

void osFaultFree(OsFaultFileSystem* fault) { delete fault; }

// The table lives inside fault, so it must not be used after osFaultFree.
const OsFileSystem* osFaultTable(OsFaultFileSystem* fault) { return &fault->table; }

void osFaultPowerCut(OsFaultFileSystem* fault) {
  // Starts from the current names and puts back the older binding of each name changed since its
  // directory's sync. A file created as "d/a" without a sync of "d" has kAbsent there and is
  // unlinked, even if its own bytes were synced.
  std::map<std::string, int> durable = fault->bound;
  for (const auto& [directory, names] : fault->unsynced)
    for (const auto& [path, file] : names) durable[path] = file;
  for (const auto& [path, file] : durable) {
    if (file == kAbsent) {
      ::unlink(path.c_str());
    } else if (file != kUntracked) {
      place(path, fault->synced[static_cast<size_t>(file)]);
    }
  }
  fault->bound = durable;
  fault->unsynced.clear();
  fault->cut = true;
}

// Counts from now: n = 3 lets two operations through and cuts at the third, which is itself
// refused; 0 or less cancels a planned cut.
void osFaultCutAt(OsFaultFileSystem* fault, long n) { fault->countdown = n < 0 ? 0 : n; }

bool osFaultWasCut(const OsFaultFileSystem* fault) { return fault->cut; }
