// Files under <home>/.hyvstandin.
#include "standin_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Room left for "/.hyvstandin/" and the longest file name with a temporary suffix.
constexpr size_t kMaxHomeLength = 3900;

// The owner is compared with the effective user id, the one the kernel uses for file access. Read
// permission for others is not refused, only write permission.
bool ownedAndClosedToOthers(const struct stat& info) {
  return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens path with flags (plus O_NOFOLLOW and O_CLOEXEC) without waiting on a FIFO, and
// keeps it only when it is a regular file that may be trusted. -1 otherwise (errno
// ENOENT for a missing file, EPERM for a refused one).
int openTrusted(const char* path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENXIO) errno = EPERM;  // a link, or a FIFO without reader
    return -1;
  }
  struct stat info {};
  // The check is made on the open descriptor and not on the path, so it describes the very file
  // that will be used even if the name is changed meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ownedAndClosedToOthers(info)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  // O_NONBLOCK was needed only so that open does not wait; it is removed so that callers get a
  // descriptor with ordinary blocking behaviour.
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

const char* homeProblem(const char* home) {
  if (home == nullptr || home[0] == '\0') return "no home directory was given";
  if (home[0] != '/') return "the home directory is not an absolute path";
  if (std::strlen(home) > kMaxHomeLength) return "the home directory path is too long";
  struct stat info {};
  // stat follows links, so the home directory itself may be a link; only .hyvstandin below it may
  // not.
  if (stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) return "the home directory does not exist";
  return nullptr;
}

bool standinPath(const char* home, const char* fileName, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  if (home == nullptr || home[0] != '/') return false;
  size_t homeLength = std::strlen(home);
  while (homeLength > 1 && home[homeLength - 1] == '/') --homeLength;
  // Trailing slashes of home are left out by the precision: "/home/u//" and "users" give
  // "/home/u/.hyvstandin/users".
  int written = std::snprintf(out, size, "%.*s/%s/%s", static_cast<int>(homeLength), home,
                              standinDirectoryName, fileName);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool ensureStandinDirectory(const char* home) {
  char path[4096];
  if (!standinPath(home, "", path, sizeof path)) return false;
  size_t length = std::strlen(path);
  // The empty file name leaves a slash at the end of the path, which is removed to name the
  // directory itself.
  if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';
  // A directory that exists already is fine here, but EEXIST also comes for a file or a link of
  // that name, so the check below decides in both cases.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  return standinDirectoryProblem(home) == nullptr;
}

const char* standinDirectoryProblem(const char* home) {
  char path[4096];
  if (!standinPath(home, "", path, sizeof path)) return "the directory .hyvstandin has no usable path";
  size_t length = std::strlen(path);
  // The slash must go before lstat: with it a link would be followed, and the check would see the
  // link's target instead of the link.
  if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';
  struct stat info {};
  if (lstat(path, &info) != 0) return "the directory .hyvstandin does not exist";
  if (!S_ISDIR(info.st_mode)) return "the directory .hyvstandin is not a directory";
  if (!ownedAndClosedToOthers(info)) return "the directory .hyvstandin is not the user's own or others may write it";
  return nullptr;
}

FILE* openStandinFile(const char* path) {
  int fd = openTrusted(path, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  // A failed fdopen does not take over the descriptor, so it is closed here; after success fclose
  // closes it.
  if (file == nullptr) close(fd);
  return file;
}

int readLine(FILE* file, char* line, size_t size) {
  size_t used = 0;
  bool tooLong = false;
  int c;
  // Reads on to the line end even when line is full, so the next call starts at the next line.
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    if (used + 1 < size) {
      line[used++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  if (size > 0) line[used] = '\0';
  // Only an end of file with nothing read counts as the end. A last line without a line end still
  // returns 1, and so does an empty line.
  if (c == EOF && used == 0 && !tooLong) return 0;
  // Removes the carriage return of a CR LF line end.
  if (used > 0 && line[used - 1] == '\r') line[--used] = '\0';
  return tooLong ? -1 : 1;
}

// On success the caller must finish with commitReplacement or abandonReplacement, which close the
// stream and deal with the temporary file. The temporary name is the target's with the process id
// added, so it is in the same directory, as the rename needs. Threads of one process share that
// name and must hold standinFileLock().
bool beginReplacement(const char* path, FileReplacement& replacement) {
  replacement.file = nullptr;
  int written = std::snprintf(replacement.temporaryPath, sizeof replacement.temporaryPath,
                              "%s.new.%ld", path, static_cast<long>(getpid()));
  if (written < 0 || static_cast<size_t>(written) >= sizeof replacement.temporaryPath) return false;
  if (std::strlen(path) >= sizeof replacement.targetPath) return false;
  std::strcpy(replacement.targetPath, path);
  // A leftover of an earlier run with the same process id goes; the file is made anew.
  unlink(replacement.temporaryPath);
  int fd = open(replacement.temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  replacement.file = fdopen(fd, "w");
  if (replacement.file == nullptr) {
    close(fd);
    unlink(replacement.temporaryPath);
    return false;
  }
  return true;
}

bool commitReplacement(FileReplacement& replacement) {
  // The data is forced to disk before the rename, so that the target's name does not come to stand
  // for contents not yet written.
  bool ok = std::fflush(replacement.file) == 0 && fsync(fileno(replacement.file)) == 0;
  // fclose stands first in the condition so that the stream is closed even when the flush failed;
  // its own failure also prevents the rename.
  ok = std::fclose(replacement.file) == 0 && ok;
  replacement.file = nullptr;
  if (ok && std::rename(replacement.temporaryPath, replacement.targetPath) == 0) return true;
  unlink(replacement.temporaryPath);
  return false;
}

void abandonReplacement(FileReplacement& replacement) {
  // The stream is null once commitReplacement has run, and must not be closed twice.
  if (replacement.file != nullptr) std::fclose(replacement.file);
  replacement.file = nullptr;
  unlink(replacement.temporaryPath);
}

// Does not take standinFileLock() itself; recordReceivedLine holds it around the call.
bool appendLine(const char* path, const char* text) {
  int fd = openTrusted(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return false;
  size_t length = std::strlen(text);
  bool ok = true;
  // One write for the line and its end, so concurrent appenders do not interleave.
  char stackLine[2048];
  // Lines of up to 2047 characters fit here with their line end.
  if (length + 1 <= sizeof stackLine) {
    std::memcpy(stackLine, text, length);
    stackLine[length] = '\n';
    // A short write counts as a failure, though the bytes already written stay in the file.
    ok = write(fd, stackLine, length + 1) == static_cast<ssize_t>(length + 1);
  } else {
    ok = write(fd, text, length) == static_cast<ssize_t>(length) && write(fd, "\n", 1) == 1;
  }
  // close comes first so that it runs after a failed write as well.
  return close(fd) == 0 && ok;
}

std::mutex& standinFileLock() {
  // Made on the first call, which C++ guarantees to happen once even when threads race. The mutex
  // is not recursive, so a holder must not lock it again.
  static std::mutex lock;
  return lock;
}
