#include "profile_text.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "kqutl16/ram.h"

namespace kqutl16 {

namespace {
// How often a read that looks torn is repeated before it is taken as it is.
constexpr int kTornReadAttempts = 20;
}  // namespace

bool profileIsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool profileNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {

// The bounds [start, end) with blanks cut from both ends.
void trim(const char* bytes, size_t* start, size_t* end) {
  while (*start < *end && profileIsBlank(bytes[*start])) ++*start;
  while (*end > *start && profileIsBlank(bytes[*end - 1])) --*end;
}

// Length of the line at pos (up to and including its '\n') and of its line end.
size_t lineLength(const char* bytes, size_t size, size_t pos, size_t* eolLength) {
  const void* newline = std::memchr(bytes + pos, '\n', size - pos);
  if (!newline) {
    *eolLength = 0;
    return size - pos;
  }
  size_t length = static_cast<size_t>(static_cast<const char*>(newline) - (bytes + pos)) + 1;
  *eolLength = length >= 2 && bytes[pos + length - 2] == '\r' ? 2 : 1;
  return length;
}

void nameOfHeader(const char* bytes, size_t start, size_t length, ProfileSection* section) {
  size_t nameStart = start + 1;
  size_t nameEnd = nameStart;
  size_t lineEnd = start + length;
  while (nameEnd < lineEnd && bytes[nameEnd] != ']' && bytes[nameEnd] != '\0') ++nameEnd;
  trim(bytes, &nameStart, &nameEnd);
  section->nameStart = nameStart;
  section->nameLength = nameEnd - nameStart;
}

bool isComment(char c) { return c == '#' || c == ';'; }

}  // namespace

namespace {

// Reads the whole file into a block of ramAlloc (size + 1 bytes). A missing file is
// empty (exists false). 0 on success, else the errno.
int readOpenedFile(int fd, char** bytes, size_t* size, struct stat* status, bool* exists, bool* settled);

int readWholeFile(const char* path, char** bytes, size_t* size, struct stat* status, bool* exists,
                  bool* settled) {
  *bytes = nullptr;
  *size = 0;
  *exists = false;
  // Opened without waiting and kept only when it is a regular file: a FIFO in the
  // place of the profile would block the request (and every writer behind its lock).
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (settled) *settled = true;
  if (fd < 0) {
    if (errno != ENOENT) return errno;
    *bytes = static_cast<char*>(ramAlloc(1));
    return *bytes ? 0 : ENOMEM;
  }
  int why = readOpenedFile(fd, bytes, size, status, exists, settled);
  close(fd);
  return why;
}

// Reads the file open at fd from its start (the descriptor stays open).
int readOpenedFile(int fd, char** bytes, size_t* size, struct stat* status, bool* exists, bool* settled) {
  int why = 0;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, status) != 0 || flags < 0) {
    why = errno;
  } else if (!S_ISREG(status->st_mode)) {
    why = EINVAL;
  } else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why = errno;
  }
  if (why != 0) return why;
  *exists = true;
  size_t capacity = static_cast<size_t>(status->st_size) + 1;
  void* block = ramAlloc(capacity + 1);
  if (!block) return ENOMEM;
  size_t used = 0;
  for (;;) {
    if (used == capacity) {  // the file grew since fstat
      capacity *= 2;
      if (ramResize(&block, capacity + 1) != 0) {
        ramFree(block);
        return ENOMEM;
      }
    }
    ssize_t got = pread(fd, static_cast<char*>(block) + used, capacity - used, static_cast<off_t>(used));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = errno;
      ramFree(block);
      return why;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  // A writer that does not lock may have changed the file while it was read: the read
  // is settled only when the file's size and times are those it had before, and match
  // what was read.
  struct stat after;
  if (settled)
    *settled = fstat(fd, &after) == 0 && after.st_size == status->st_size &&
               static_cast<size_t>(after.st_size) == used && after.st_mtim.tv_sec == status->st_mtim.tv_sec &&
               after.st_mtim.tv_nsec == status->st_mtim.tv_nsec && after.st_ino == status->st_ino;
  *bytes = static_cast<char*>(block);
  *size = used;
  return 0;
}

void pauseMilliseconds(long ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool profileTextParse(char* bytes, size_t size, ProfileText* text) {
  *text = ProfileText{};
  bytes[size] = '\0';
  text->bytes = bytes;
  text->size = size;
  size_t capacity = 0;
  bool inSection = false;
  for (size_t pos = 0; pos < size;) {
    size_t eol = 0;
    size_t length = lineLength(bytes, size, pos, &eol);
    // Inside a section the installer trims a line before it looks at it, so an indented
    // '[' opens a section too; the first section must begin in the first column.
    size_t first = pos;
    if (inSection)
      while (first < pos + length && bytes[first] != '\n' && profileIsBlank(bytes[first])) ++first;
    if (bytes[first] == '[') {
      if (text->sectionCount == capacity) {
        void* grown = text->sections;
        size_t more = capacity ? capacity * 2 : 64;
        if (ramResize(&grown, more * sizeof(ProfileSection)) != 0) {
          profileTextFree(text);
          return false;
        }
        text->sections = static_cast<ProfileSection*>(grown);
        capacity = more;
      }
      if (inSection) text->sections[text->sectionCount - 1].end = pos;
      ProfileSection& section = text->sections[text->sectionCount++];
      section.header = pos;
      section.body = pos + length;
      section.end = size;
      nameOfHeader(bytes, first, pos + length - first, &section);
      inSection = true;
    } else if (!inSection) {
      size_t start = pos, end = pos + length;
      trim(bytes, &start, &end);
      if (start < end && !isComment(bytes[start])) text->valid = false;
    }
    pos += length;
  }
  return true;
}

void profileTextFree(ProfileText* text) {
  ramFree(text->bytes);
  ramFree(text->sections);
  *text = ProfileText{};
}

long profileTextFindSection(const ProfileText& text, const char* name, size_t nameLength) {
  for (size_t i = 0; i < text.sectionCount; ++i) {
    const ProfileSection& s = text.sections[i];
    if (profileNamesEqual(text.bytes + s.nameStart, s.nameLength, name, nameLength))
      return static_cast<long>(i);
  }
  return -1;
}

void profileTextClassify(const char* bytes, ProfileLine* line) {
  size_t at = line->start;
  size_t contentEnd = line->start + line->length - line->eolLength;
  while (at < contentEnd && profileIsBlank(bytes[at])) ++at;
  char first = at < contentEnd ? bytes[at] : '\n';
  if (isComment(first)) {
    line->kind = ProfileLine::comment;
    return;
  }
  if (profileIsBlank(first) || first == '\0') {
    line->kind = ProfileLine::other;
    return;
  }
  line->kind = ProfileLine::entry;
  size_t end = line->start + line->length;
  // A NUL ends the line for the installer, which reads it as a C string.
  const void* nul = std::memchr(bytes + line->start, '\0', line->length);
  if (nul) end = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  const void* equals = std::memchr(bytes + line->start, '=', end - line->start);
  size_t keyEnd = equals ? static_cast<size_t>(static_cast<const char*>(equals) - bytes) : end;
  size_t keyStart = line->start;
  trim(bytes, &keyStart, &keyEnd);
  line->keyStart = keyStart;
  line->keyLength = keyEnd - keyStart;
  size_t valueStart = equals ? static_cast<size_t>(static_cast<const char*>(equals) - bytes) + 1 : end;
  size_t valueEnd = end;
  trim(bytes, &valueStart, &valueEnd);
  line->valueStart = valueStart;
  line->valueLength = valueEnd - valueStart;
}

bool profileTextNextLine(const ProfileText& text, size_t end, size_t* pos, ProfileLine* line) {
  if (*pos >= end) return false;
  line->start = *pos;
  line->length = lineLength(text.bytes, end, *pos, &line->eolLength);
  profileTextClassify(text.bytes, line);
  *pos += line->length;
  return true;
}

bool profileTextFindEntry(const ProfileText& text, size_t section, const char* key,
                          size_t keyLength, ProfileLine* line) {
  const ProfileSection& s = text.sections[section];
  for (size_t pos = s.body; profileTextNextLine(text, s.end, &pos, line);) {
    if (line->kind == ProfileLine::entry &&
        profileNamesEqual(text.bytes + line->keyStart, line->keyLength, key, keyLength))
      return true;
  }
  return false;
}

int profileTextLoad(const char* path, ProfileText* text, struct stat* status, bool* exists) {
  char* bytes = nullptr;
  size_t size = 0;
  int why = readWholeFile(path, &bytes, &size, status, exists, nullptr);
  if (why != 0) return why;
  return profileTextParse(bytes, size, text) ? 0 : ENOMEM;
}

int profileTextLoadSettled(const char* path, int fd, size_t sizeBefore, ProfileText* text, struct stat* status,
                           bool* exists) {
  char* bytes = nullptr;
  size_t size = 0;
  char* previous = nullptr;
  size_t previousSize = 0;
  int why = 0;
  for (int attempt = 0;; ++attempt) {
    bool settled = true;
    if (fd >= 0) {
      *exists = false;
      why = readOpenedFile(fd, &bytes, &size, status, exists, &settled);
    } else {
      why = readWholeFile(path, &bytes, &size, status, exists, &settled);
    }
    if (why != 0) break;
    // Caught mid-rewrite, by all signs: the file changed while it was read, it ends
    // inside a line, or it is shorter than it was before. Two reads in a row that agree
    // are taken as they are (a file may legitimately end without a line end or shrink).
    bool suspect = !settled || (size > 0 && bytes[size - 1] != '\n') || size < sizeBefore;
    bool agrees = previous && previousSize == size && std::memcmp(previous, bytes, size) == 0;
    ramFree(previous);
    previous = nullptr;
    if (!suspect || agrees || attempt >= kTornReadAttempts) break;
    previous = bytes;
    previousSize = size;
    bytes = nullptr;
    pauseMilliseconds(attempt < 4 ? 1 : 5);  // a retry delay, while the other writer finishes
  }
  ramFree(previous);
  if (why != 0) return why;
  return profileTextParse(bytes, size, text) ? 0 : ENOMEM;
}

}  // namespace kqutl16
