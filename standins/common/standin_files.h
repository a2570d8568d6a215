// The stand-ins' files in the caller's home directory: paths under <home>/.hyvstandin,
// the directory itself, line-wise reading, whole-file replacement by rename, appending.
//
// Free functions over caller-owned buffers. A replacement is written to a temporary
// file beside the target and renamed over it, so a reader sees the old or the new file,
// never a half-written one.
//
// The files hold password hashes and what the server was sent, so they are trusted only
// in a directory of their own: .hyvstandin must be a real directory (not a link) of this
// user that nobody else may write, and every file in it a regular file of this user that
// nobody else may write. Links are never followed, a temporary file is created anew
// (O_EXCL), and a FIFO or device in place of a file is refused without waiting on it. Updates of one file from several threads are serialised
// by the caller (standinFileLock).
#pragma once
#include <cstddef>
#include <cstdio>
#include <mutex>

inline constexpr char standinDirectoryName[] = ".hyvstandin";
inline constexpr char usersFileName[] = "users";
inline constexpr char packagesFileName[] = "packages";
inline constexpr char receivedLogFileName[] = "received.log";

// Why home cannot be used (a short text for a message token), or null when it can: it
// must be an absolute path of an existing directory that leaves room for the file names.
const char* homeProblem(const char* home);

// <home>/.hyvstandin/<fileName> into out; false (out empty) when it does not fit.
bool standinPath(const char* home, const char* fileName, char* out, size_t size);

// Creates <home>/.hyvstandin (mode 0700) when it does not exist; false on failure or
// when the directory cannot be trusted (standinDirectoryProblem).
bool ensureStandinDirectory(const char* home);

// Why <home>/.hyvstandin cannot be trusted, or null when it can: a directory, not a
// link, owned by this user, writable by nobody else.
const char* standinDirectoryProblem(const char* home);

// Opens a file of the stand-ins for reading: a regular file (not a link, FIFO or device)
// owned by this user and writable by nobody else. Null otherwise, with errno ENOENT when
// it does not exist and EPERM when it is refused.
FILE* openStandinFile(const char* path);

// Reads one line without its line end into line (size bytes). Returns 1 for a line, 0
// at the end of the file, -1 for a line that does not fit (the rest of it is skipped).
int readLine(FILE* file, char* line, size_t size);

// A replacement of path: begin opens the temporary file (mode 0600), commit flushes it
// and renames it over path, abandon removes it.
struct FileReplacement {
  FILE* file;
  char temporaryPath[4096];
  char targetPath[4096];
};
bool beginReplacement(const char* path, FileReplacement& replacement);
bool commitReplacement(FileReplacement& replacement);
void abandonReplacement(FileReplacement& replacement);

// Appends text and a line end to path (created with mode 0600); false on failure.
bool appendLine(const char* path, const char* text);

// The lock that serialises this process's updates of the stand-ins' files.
std::mutex& standinFileLock();
