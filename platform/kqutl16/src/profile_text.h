// A profile file held as its bytes, with an index of its sections: the parse of the
// profile store. Nothing is copied or normalised, so that a file written back from it
// keeps every byte (comments, blank lines, order, spacing, line ends).
//
// Lines are classified as the unixODBC installer (2.3.11) reads them: the first section
// opens with a line whose first byte is '['; before it only blank and comment lines
// are allowed (a file with anything else there is one the installer refuses: valid is
// false). Inside the sections a line is looked at without its leading blanks: '[' opens
// the next section (its name is what lies between '[' and the first ']' or the line's
// end, trimmed), '#' or ';' begins a comment, an empty line is ignored, and any other
// line is an entry: the key is what lies before the first '=', the value what lies
// behind it, both trimmed of blanks (a line without '=' is a key with the empty value).
//
// Ownership: a ProfileText owns its bytes and index (ramAlloc); profileTextFree
// releases them. Not thread-safe; read-only after parsing.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "os/file_system.h"

struct ProfileStore;

namespace kqutl16 {

struct ProfileSection {
  size_t header;      // offset of the header line
  size_t body;        // offset behind the header line
  size_t end;         // offset of the next header line, or the text's size
  size_t nameStart;   // the trimmed name
  size_t nameLength;
};

struct ProfileText {
  char* bytes = nullptr;  // size bytes, plus a NUL behind them
  size_t size = 0;
  ProfileSection* sections = nullptr;
  size_t sectionCount = 0;
  bool valid = true;
};

// One line of a section's body.
struct ProfileLine {
  enum Kind { entry, comment, other };  // other: empty, or only blanks
  size_t start;       // offset of the line
  size_t length;      // bytes of the line including its line end
  size_t eolLength;   // 0 (last line of the file without one), 1 ("\n") or 2 ("\r\n")
  Kind kind;
  size_t keyStart, keyLength;      // entry only: trimmed key
  size_t valueStart, valueLength;  // entry only: trimmed value
};

// Indexes bytes[0, size) (a block of size + 1 bytes from ramAlloc; the parse takes it
// over and writes the NUL). False when the index cannot be allocated; then bytes has
// been freed and text is empty.
bool profileTextParse(char* bytes, size_t size, ProfileText* text);
void profileTextFree(ProfileText* text);
// Reads and parses the file at path (a regular file; anything else is refused with
// EINVAL, without waiting on it). A missing file is empty (*exists false). 0 on
// success, else the errno (ENOMEM for lack of memory); *status is set when it exists.
int profileTextLoad(const char* path, ProfileText* text, struct stat* status, bool* exists);
// The same for a file that writers which take no lock may be rewriting in place: a read
// that changed under way, ends inside a line or is shorter than sizeBefore (what an
// earlier read of the file found; 0 for none) is repeated after a short pause until two
// reads agree or a bound of about 0.1 s is reached. *status describes what was read.
// With fd >= 0 the file open there is read (from its start) instead of path. The file is
// opened and read through the file-system table fs.
int profileTextLoadSettled(const OsFileSystem* fs, const char* path, int fd, size_t sizeBefore, ProfileText* text, struct stat* status,
                           bool* exists);
// Reads the file at path in pieces (never whole) and keeps only the first section named
// name (without regard to case), as the parse of the whole file would find it: a text of
// that one section (its header from the '['), or of none. valid tells, as for the whole
// file, whether the lines before the first section are all blank or comments. Returns
// as profileTextLoad.
int profileTextLoadSection(const char* path, const char* name, ProfileText* text, struct stat* status,
                           bool* exists);
// The size of those pieces (0: the default, 1 MiB); a line longer than a piece is read
// whole all the same. For tests.
void profileTextSetPieceSize(size_t bytes);
// The parse of the file that an open profile store read (for this library's own looks at
// the file under the store's lock; empty when the store works through the installer).
const ProfileText& profileStoreText(const ::ProfileStore* store);

// Index of the first section of that name (without regard to case), or -1.
long profileTextFindSection(const ProfileText& text, const char* name, size_t nameLength);
// Reads the line that begins at *pos (below end) and advances *pos behind it. False at end.
bool profileTextNextLine(const ProfileText& text, size_t end, size_t* pos, ProfileLine* line);
// Classifies a line of a section's body (start, length, eolLength already set).
void profileTextClassify(const char* bytes, ProfileLine* line);
// The first entry of key in section index, or false.
bool profileTextFindEntry(const ProfileText& text, size_t section, const char* key,
                          size_t keyLength, ProfileLine* line);

// Byte texts compared without regard to ASCII case.
bool profileNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength);
// True for the blanks the installer trims: those of the C library's isspace, which in
// every locale of the GNU C library are these six bytes (inline: it runs on every line).
inline bool profileIsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace kqutl16
