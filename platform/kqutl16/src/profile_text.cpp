#include "profile_text.h"

#include <string.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "kqutl16/ram.h"
#include "os/whole_file.h"

namespace kqutl16 {

namespace {
// How often a read that looks torn is repeated before it is taken as it is.
constexpr int kTornReadAttempts = 20;
}  // namespace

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

// A profile larger than this is refused (EFBIG) rather than read into memory.
constexpr size_t kProfileMaxBytes = size_t{1} << 30;

void* ramReallocate(void* block, size_t size) { return ramResize(&block, size) == 0 ? block : nullptr; }
const OsAllocator kRamAllocator = {ramAlloc, ramReallocate, ramFree};

// The errno that this file's functions report for a status of the whole-file reader.
int errnoOf(OsReadStatus status, int error) {
  switch (status) {
    case osReadOk:
      return 0;
    case osReadNotRegular:
      return EINVAL;
    case osReadTooLarge:
      return EFBIG;
    case osReadOutOfMemory:
      return ENOMEM;
    case osReadCannotOpen:
    case osReadFailed:
      break;
  }
  return error;
}

// Opens the profile for reading: without waiting, and kept only when it is a regular
// file (a FIFO in the place of the profile would block the request and every writer
// behind its lock). 0 with *fd open, or with *fd -1 when the file does not exist; else
// the errno.
int openProfile(const OsFileSystem* fs, const char* path, int* fd, struct stat* status, bool* exists) {
  *exists = false;
  int error = 0;
  OsReadStatus opened = osOpenRegularFile(fs, path, fd, status, &error);
  if (opened == osReadCannotOpen && error == ENOENT) return 0;
  if (opened != osReadOk) return errnoOf(opened, error);
  *exists = true;
  return 0;
}

// Reads the file open at fd from its start (the descriptor stays open) into a block of
// ramAlloc (size + 1 bytes). 0 on success, else the errno.
int readOpenedFile(const OsFileSystem* fs, int fd, char** bytes, size_t* size, struct stat* status, bool* exists,
                   bool* settled) {
  OsFileBytes file;
  OsReadStatus read = osReadOpenFile(fs, fd, kProfileMaxBytes, kRamAllocator, &file);
  *status = file.status;
  if (S_ISREG(file.status.st_mode)) *exists = true;
  if (read != osReadOk) return errnoOf(read, file.error);
  if (settled) *settled = file.settled;
  *bytes = file.bytes;
  *size = file.size;
  return 0;
}

// Reads the whole file. A missing file is empty (exists false). 0 on success, else the
// errno.
int readWholeFile(const OsFileSystem* fs, const char* path, char** bytes, size_t* size, struct stat* status,
                  bool* exists, bool* settled) {
  *bytes = nullptr;
  *size = 0;
  if (settled) *settled = true;
  int fd = -1;
  int why = openProfile(fs, path, &fd, status, exists);
  if (why != 0) return why;
  if (fd < 0) {
    *bytes = static_cast<char*>(ramAlloc(1));
    return *bytes ? 0 : ENOMEM;
  }
  why = readOpenedFile(fs, fd, bytes, size, status, exists, settled);
  fs->close(fs->state, fd);
  return why;
}

void pauseMilliseconds(long ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

namespace {

// The offset of the next header line at or behind body (a line start), or size: a line
// whose first byte that is not a blank is '['. Jumps from '[' to '[' instead of
// walking every line, and looks back from each '[' only over the blanks before it.
size_t nextHeader(const char* bytes, size_t size, size_t body, size_t* bracket) {
  for (size_t from = body; from < size;) {
    const void* hit = std::memchr(bytes + from, '[', size - from);
    if (!hit) break;
    size_t at = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
    size_t lineStart = at;
    while (lineStart > body && bytes[lineStart - 1] != '\n' && profileIsBlank(bytes[lineStart - 1])) --lineStart;
    if (lineStart == body || bytes[lineStart - 1] == '\n') {
      *bracket = at;
      return lineStart;
    }
    from = at + 1;
  }
  return size;
}

}  // namespace

bool profileTextParse(char* bytes, size_t size, ProfileText* text) {
  *text = ProfileText{};
  bytes[size] = '\0';
  text->bytes = bytes;
  text->size = size;
  // Before the first section only blank and comment lines are allowed, and the first
  // section must begin in the first column.
  size_t pos = 0;
  while (pos < size && bytes[pos] != '[') {
    size_t eol = 0;
    size_t length = lineLength(bytes, size, pos, &eol);
    size_t start = pos, end = pos + length;
    trim(bytes, &start, &end);
    if (start < end && !isComment(bytes[start])) text->valid = false;
    pos += length;
  }
  // Inside a section the installer trims a line before it looks at it, so an indented
  // '[' opens a section too. Only the header lines are read here; the lines of a body
  // are classified when a lookup or a change reads that section.
  size_t capacity = 0;
  size_t bracket = pos;
  while (pos < size) {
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
    size_t eol = 0;
    size_t length = lineLength(bytes, size, pos, &eol);
    ProfileSection& section = text->sections[text->sectionCount++];
    section.header = pos;
    section.body = pos + length;
    nameOfHeader(bytes, bracket, pos + length - bracket, &section);
    pos = nextHeader(bytes, size, section.body, &bracket);
    section.end = pos;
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
  const int first = keyLength ? std::tolower(static_cast<unsigned char>(key[0])) : -1;
  for (size_t pos = s.body; pos < s.end;) {
    // A line whose first byte that is not a blank cannot begin the key is passed over
    // without being classified.
    size_t at = pos;
    while (at < s.end && text.bytes[at] != '\n' && profileIsBlank(text.bytes[at])) ++at;
    if (first >= 0 && at < s.end && std::tolower(static_cast<unsigned char>(text.bytes[at])) != first) {
      const void* newline = std::memchr(text.bytes + at, '\n', s.end - at);
      pos = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.bytes) + 1 : s.end;
      continue;
    }
    if (!profileTextNextLine(text, s.end, &pos, line)) break;
    if (line->kind == ProfileLine::entry &&
        profileNamesEqual(text.bytes + line->keyStart, line->keyLength, key, keyLength))
      return true;
  }
  return false;
}

namespace {

size_t pieceSize = 1 << 20;

// A growing block of ramAlloc that keeps one byte spare for the NUL of a parse.
struct Captured {
  char* bytes = nullptr;
  size_t size = 0, capacity = 0;
  bool append(const char* from, size_t length) {
    if (size + length + 1 > capacity) {
      size_t more = capacity ? capacity : 4096;
      while (more < size + length + 1) more *= 2;
      void* block = bytes;
      if (ramResize(&block, more) != 0) return false;
      bytes = static_cast<char*>(block);
      capacity = more;
    }
    std::memcpy(bytes + size, from, length);
    size += length;
    return true;
  }
};

// Walks the complete lines piece[pos, end) as the parse does and captures the first
// section named name. State across pieces: inSections (a header has been seen), valid
// (nothing but blank and comment lines before it), capturing, done (the section ended).
struct SectionScan {
  const char* name;
  size_t nameLength;
  bool inSections = false, valid = true, capturing = false, done = false;
  Captured captured;

  // A header line at lineStart with its '[' at bracket. False when out of memory.
  bool header(const char* piece, size_t end, size_t lineStart, size_t bracket, size_t* next) {
    size_t eol = 0;
    const size_t lineEnd = lineStart + lineLength(piece, end, lineStart, &eol);
    *next = lineEnd;
    if (capturing) {
      done = true;
      return true;
    }
    ProfileSection section{};
    nameOfHeader(piece, bracket, lineEnd - bracket, &section);
    if (!profileNamesEqual(piece + section.nameStart, section.nameLength, name, nameLength)) return true;
    capturing = true;  // kept from its '[', so that the capture parses as a file of one section
    return captured.append(piece + bracket, lineEnd - bracket);
  }

  bool scan(const char* piece, size_t end) {
    for (size_t pos = 0; pos < end && !done;) {
      if (!inSections) {
        size_t eol = 0;
        size_t length = lineLength(piece, end, pos, &eol);
        if (piece[pos] == '[') {
          inSections = true;
          if (!header(piece, end, pos, pos, &pos)) return false;
          continue;
        }
        size_t start = pos, stop = pos + length;
        trim(piece, &start, &stop);
        if (start < stop && !isComment(piece[start])) valid = false;
        pos += length;
        continue;
      }
      size_t bracket = pos;
      const size_t next = nextHeader(piece, end, pos, &bracket);
      if (capturing && !captured.append(piece + pos, next - pos)) return false;
      if (next == end) break;
      if (!header(piece, end, next, bracket, &pos)) return false;
    }
    return true;
  }
};

}  // namespace

void profileTextSetPieceSize(size_t bytes) { pieceSize = bytes ? bytes : (1 << 20); }

int profileTextLoadSection(const char* path, const char* name, ProfileText* text, struct stat* status,
                           bool* exists) {
  *text = ProfileText{};
  int fd = -1;
  const OsFileSystem* fs = osPosixFileSystem();
  int why = openProfile(fs, path, &fd, status, exists);
  if (why != 0) return why;
  SectionScan scan;
  scan.name = name;
  scan.nameLength = std::strlen(name);
  size_t capacity = pieceSize;
  void* block = fd >= 0 ? ramAlloc(capacity) : nullptr;
  if (fd >= 0 && !block) why = ENOMEM;
  size_t used = 0;
  for (bool end = fd < 0; !end && why == 0 && !scan.done;) {
    if (used == capacity) {  // one line longer than the piece: the piece grows
      capacity *= 2;
      if (ramResize(&block, capacity) != 0) {
        why = ENOMEM;
        break;
      }
    }
    char* piece = static_cast<char*>(block);
    size_t got = 0;
    why = fs->read(fs->state, fd, piece + used, capacity - used, -1, &got);
    if (why != 0) break;
    used += got;
    end = got == 0;
    // Only complete lines are walked; the rest waits for the next piece.
    size_t complete = used;
    if (!end) {
      const char* last = static_cast<const char*>(memrchr(piece, '\n', used));
      complete = last ? static_cast<size_t>(last - piece) + 1 : 0;
    }
    if (!scan.scan(piece, complete)) why = ENOMEM;
    std::memmove(piece, piece + complete, used - complete);
    used -= complete;
  }
  if (fd >= 0) fs->close(fs->state, fd);
  ramFree(block);
  if (why == 0 && !scan.captured.bytes && !scan.captured.append("", 0)) why = ENOMEM;  // none: an empty text
  if (why != 0) {
    ramFree(scan.captured.bytes);
    return why;
  }
  if (!profileTextParse(scan.captured.bytes, scan.captured.size, text)) return ENOMEM;
  text->valid = scan.valid;
  return 0;
}

int profileTextLoad(const char* path, ProfileText* text, struct stat* status, bool* exists) {
  char* bytes = nullptr;
  size_t size = 0;
  int why = readWholeFile(osPosixFileSystem(), path, &bytes, &size, status, exists, nullptr);
  if (why != 0) return why;
  return profileTextParse(bytes, size, text) ? 0 : ENOMEM;
}

int profileTextLoadSettled(const OsFileSystem* fs, const char* path, int fd, size_t sizeBefore, ProfileText* text, struct stat* status,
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
      why = readOpenedFile(fs, fd, &bytes, &size, status, exists, &settled);
    } else {
      why = readWholeFile(fs, path, &bytes, &size, status, exists, &settled);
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
