// The users file: salted password hashes, checked at logon and written by the tool.
#include "users_file.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "password_hash.h"
#include "standin_files.h"

namespace {

// Keeps the register of users as text lines and answers logons from it. Reading and writing share
// parseUserLine, so a line that makes logons impossible also stops a password change.
// checkPassword reads the whole file, then hashes the given password with the stored salt and
// compares. setUserPassword and removeUser both go through rewriteUsers, which copies the other
// users' lines into a replacement file, appends the new entry if there is one, and commits.
constexpr size_t kSaltHexLength = 2 * passwordSaltSize;
constexpr size_t kHashHexLength = 2 * sha256DigestSize;
// The longest well-formed line has 64 + 1 + 32 + 1 + 64 = 162 characters; the 168 bytes here leave
// room for a newline and the terminator.
constexpr size_t kLineSize = maxUserIdLength + kSaltHexLength + kHashHexLength + 8;

struct UserEntry {
  char userId[maxUserIdLength + 1];
  uint8_t salt[passwordSaltSize];
  uint8_t hash[sha256DigestSize];
};

// The '#' must be the very first byte. A line of blanks, or one with a blank before '#', goes to
// parseUserLine and counts as malformed.
bool isIgnoredLine(const char* line) { return line[0] == '\0' || line[0] == '#'; }

// Splits at the first two colons. Whatever follows the second one is hash text up to the end of
// the line, so trailing characters spoil the hash instead of being dropped. After a false return,
// entry may be partly filled and must not be used.
bool parseUserLine(const char* line, UserEntry& entry) {
  const char* firstColon = std::strchr(line, ':');
  if (firstColon == nullptr) return false;
  const char* secondColon = std::strchr(firstColon + 1, ':');
  if (secondColon == nullptr) return false;
  size_t idLength = static_cast<size_t>(firstColon - line);
  // Must come before the copy: userId holds 64 bytes and a terminator.
  if (idLength == 0 || idLength > maxUserIdLength) return false;
  std::memcpy(entry.userId, line, idLength);
  entry.userId[idLength] = '\0';
  if (!isValidUserId(entry.userId)) return false;
  const char* saltText = firstColon + 1;
  const char* hashText = secondColon + 1;
  return hexToBytes(saltText, static_cast<size_t>(secondColon - saltText), entry.salt,
                    sizeof entry.salt) &&
         hexToBytes(hashText, std::strlen(hashText), entry.hash, sizeof entry.hash);
}

// With size 0 the buffer is not touched, so a caller may pass none. A longer text is cut to fit.
void setProblem(char* problem, size_t size, const char* text) {
  if (size > 0) std::snprintf(problem, size, "%s", text);
}

}  // namespace

bool isValidUserId(const char* userId) {
  if (userId == nullptr) return false;
  size_t length = std::strlen(userId);
  if (length == 0 || length > maxUserIdLength) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(userId[i]);
    // Refuses control characters, the blank, DEL and all bytes above it, so UTF-8 letters fail
    // too. A ':' inside an id would shift the fields of its line in the file.
    if (c <= 0x20 || c >= 0x7F || c == ':') return false;
  }
  return true;
}

PasswordCheck checkPassword(const char* home, const char* userId, const char* password,
                            size_t passwordLength, char* problem, size_t problemSize) {
  // Cleared first, so that accepted and refused leave an empty text.
  setProblem(problem, problemSize, "");
  char path[4096];
  if (!standinPath(home, usersFileName, path, sizeof path)) {
    setProblem(problem, problemSize, "no users file path");
    return PasswordCheck::registerUnusable;
  }
  FILE* file = openStandinFile(path);
  if (file == nullptr) {
    setProblem(problem, problemSize,
               errno == ENOENT   ? "the users file does not exist"
               : errno == EPERM ? "the users file is not a regular file of the user, or others may write it"
                                : "the users file cannot be read");
    return PasswordCheck::registerUnusable;
  }
  // Checked after the open, so a home without the directory is reported as a missing file. A
  // linked directory lets the open succeed and is caught here.
  if (const char* directory = standinDirectoryProblem(home)) {
    std::fclose(file);
    setProblem(problem, problemSize, directory);
    return PasswordCheck::registerUnusable;
  }
  // The whole file is read and checked before the answer, so that a malformed line
  // anywhere makes the register unusable.
  UserEntry found{};
  bool haveUser = false;
  char line[kLineSize];
  int lineNumber = 0;
  int status;
  while ((status = readLine(file, line, sizeof line)) != 0) {
    ++lineNumber;
    UserEntry entry{};
    // Parsing goes on after the user has been found; stopping early would let a damaged line
    // further down pass unnoticed.
    if (status < 0 || (!isIgnoredLine(line) && !parseUserLine(line, entry))) {
      std::fclose(file);
      if (problemSize > 0)
        std::snprintf(problem, problemSize, "line %d of the users file is malformed", lineNumber);
      return PasswordCheck::registerUnusable;
    }
    // The first of several lines with the same id counts. A null userId matches nothing and ends
    // as refused, after the same hashing.
    if (!haveUser && userId != nullptr && !isIgnoredLine(line) &&
        std::strcmp(entry.userId, userId) == 0) {
      found = entry;
      haveUser = true;
    }
  }
  std::fclose(file);
  // An unknown user is checked against a fixed salt and hash, so that both refusals
  // cost the same.
  uint8_t computed[sha256DigestSize];
  pbkdf2Sha256(password, passwordLength, found.salt, sizeof found.salt, passwordHashIterations,
               computed);
  bool match = equalInConstantTime(computed, found.hash, sizeof computed);
  clearSecret(computed, sizeof computed);
  // haveUser is tested as well as match, so the placeholder entry used for an unknown user can't
  // grant a logon.
  return haveUser && match ? PasswordCheck::accepted : PasswordCheck::refused;
}

namespace {

// Copies the users file into replacement, leaving out userId's line.
const char* copyOtherUsers(const char* path, const char* userId, FileReplacement& replacement) {
  FILE* old = openStandinFile(path);
  // A missing file is no error: the first user is added to an empty register.
  if (old == nullptr) return errno == ENOENT ? nullptr : "the users file cannot be read or is not to be trusted";
  char line[kLineSize];
  int status;
  const char* problem = nullptr;
  while ((status = readLine(old, line, sizeof line)) != 0) {
    UserEntry entry{};
    if (status < 0 || (!isIgnoredLine(line) && !parseUserLine(line, entry))) {
      problem = "the users file has a malformed line";
      break;
    }
    // Drops every line with this id, so duplicates disappear on the next change. Comments and
    // blank lines are copied through.
    if (!isIgnoredLine(line) && std::strcmp(entry.userId, userId) == 0) continue;
    std::fprintf(replacement.file, "%s\n", line);
  }
  std::fclose(old);
  return problem;
}

// A null newEntry means removal. On any failure before the commit the replacement is abandoned and
// the old file stays as it was.
const char* rewriteUsers(const char* home, const char* userId, const UserEntry* newEntry) {
  if (!isValidUserId(userId)) return "the user id must be 1 to 64 printable bytes without blank or ':'";
  if (homeProblem(home) != nullptr) return homeProblem(home);
  if (!ensureStandinDirectory(home)) return "the directory .hyvstandin cannot be created";
  char path[4096];
  if (!standinPath(home, usersFileName, path, sizeof path)) return "the users file path is too long";
  // Held from before the old file is read until after the commit. Otherwise two threads could copy
  // the same old content, and the later commit would lose the earlier one's user.
  std::lock_guard<std::mutex> guard(standinFileLock());
  FileReplacement replacement{};
  if (!beginReplacement(path, replacement)) return "the users file cannot be written";
  if (const char* problem = copyOtherUsers(path, userId, replacement)) {
    abandonReplacement(replacement);
    return problem;
  }
  if (newEntry != nullptr) {
    char saltHex[kSaltHexLength + 1];
    char hashHex[kHashHexLength + 1];
    bytesToHex(newEntry->salt, sizeof newEntry->salt, saltHex);
    bytesToHex(newEntry->hash, sizeof newEntry->hash, hashHex);
    // The entry goes to the end, so a new password moves its user: ALICE, BOB becomes BOB, ALICE.
    std::fprintf(replacement.file, "%s:%s:%s\n", newEntry->userId, saltHex, hashHex);
  }
  // The stream's error flag stays set once a write fails, so this one test also covers the lines
  // written by copyOtherUsers.
  if (std::ferror(replacement.file) != 0) {
    abandonReplacement(replacement);
    return "the users file cannot be written";
  }
  return commitReplacement(replacement) ? nullptr : "the users file cannot be written";
}

}  // namespace

const char* setUserPassword(const char* home, const char* userId, const char* password,
                            size_t passwordLength) {
  if (password == nullptr || passwordLength == 0 || passwordLength > maxPasswordLength)
    return "the password must be 1 to 64 bytes";
  if (!isValidUserId(userId)) return "the user id must be 1 to 64 printable bytes without blank or ':'";
  UserEntry entry{};
  // Fits because isValidUserId has limited the id to 64 bytes.
  std::strcpy(entry.userId, userId);
  // Each call draws a new salt, even for an unchanged password. A short count is treated as
  // failure, as part of the salt would not be random.
  if (getrandom(entry.salt, sizeof entry.salt, 0) != static_cast<ssize_t>(sizeof entry.salt))
    return "no random salt is available";
  // Done before rewriteUsers takes the lock, so the slow hashing doesn't hold up other threads.
  pbkdf2Sha256(password, passwordLength, entry.salt, sizeof entry.salt, passwordHashIterations,
               entry.hash);
  const char* problem = rewriteUsers(home, userId, &entry);
  clearSecret(&entry, sizeof entry);
  return problem;
}

// Without a users file this still commits a replacement, an empty one, and returns null; later
// logons are then refused rather than reported as unusable.
const char* removeUser(const char* home, const char* userId) {
  return rewriteUsers(home, userId, nullptr);
}
