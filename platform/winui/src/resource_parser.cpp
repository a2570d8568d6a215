// The resource-file parser. It works line by line over the bytes it is given: first
// every byte of a line is checked (no NUL or control characters, valid UTF-8), then the
// line is split into words and quoted texts, then the directive is checked and stored.
// The first fault ends the parse; nothing of a faulty file is kept.
#include "resource_parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/utf8.h"

namespace winui {
namespace {

// Sizes the token array on parseLine's stack. CONTROL takes 8 words before its styles, which
// leaves room for 24 of them.
constexpr int kMaxTokens = 32;
// One bit for each id from 0 up. The division is exact only if kResourceMaxId + 1 is a multiple of
// 8; otherwise the highest ids would have no byte. A maximum of 65535 gives 8192 bytes.
constexpr size_t kIdBitmapBytes = (kResourceMaxId + 1) / 8;
constexpr size_t kMaxWordShown = 40;  // bytes of an offending word quoted in a message

// A word of a line (pointing into the input) or a quoted text (decoded into the pool).
struct Token {
  bool quoted;
  // A bare word has no NUL after it, so messages print it with %.*s and a length. A quoted text
  // does end in a NUL.
  const char* start;
  size_t length;
};

// A growable array on malloc/realloc; push reports allocation failure.
template <typename T>
struct GrowArray {
  // There is no destructor: the memory is either freed by releaseParser or handed to the
  // ResourceData. Growth may move the items, so pointers into them do not survive a push, and T
  // must be copyable byte by byte.
  T* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  bool push(const T& item) {
    if (count == capacity) {
      // Capacity runs 16, 32, 64 and so on. When realloc fails the old block is still valid and
      // still held in items, so the cleanup can free it.
      size_t next = capacity == 0 ? 16 : capacity * 2;
      T* grown = static_cast<T*>(std::realloc(items, next * sizeof(T)));
      if (grown == nullptr) return false;
      items = grown;
      capacity = next;
    }
    items[count++] = item;
    return true;
  }
};

struct Parser {
  const unsigned char* data = nullptr;
  size_t length = 0;
  // Counts from 1 while lines are read; 0 marks a fault that belongs to no line.
  unsigned line = 0;
  char reason[256] = {};
  bool outOfMemory = false;

  char* pool = nullptr;  // capacity length + 1: decoded texts never outgrow their source
  size_t poolUsed = 0;
  size_t poolCapacity = 0;

  GrowArray<ResourceString> strings;
  GrowArray<DialogTemplate> dialogs;
  // Indexes and not pointers, because controls may move as it grows. parseResourceText turns them
  // into pointers once parsing is over.
  GrowArray<size_t> dialogFirstControl;  // index into controls, per dialog
  GrowArray<ControlTemplate> controls;

  uint8_t stringSeen[kIdBitmapBytes] = {};
  uint8_t dialogSeen[kIdBitmapBytes] = {};
  uint8_t controlSeen[kIdBitmapBytes] = {};  // of the open dialog

  bool inDialog = false;
  unsigned dialogLine = 0;
};

// Returns whether the id was already marked, and marks it. Id 10 lives in byte 1 (10 >> 3) under
// mask 0x04 (bit 10 & 7 = 2). The id is not checked here: callers must have passed it through
// readNumber with kResourceMaxId as the limit.
bool testAndSet(uint8_t* bitmap, int id) {
  uint8_t mask = static_cast<uint8_t>(1u << (id & 7));
  bool seen = (bitmap[id >> 3] & mask) != 0;
  bitmap[id >> 3] = static_cast<uint8_t>(bitmap[id >> 3] | mask);
  return seen;
}

// Returns false in each case so that a check can end with "return fail(...)". The message is cut
// to fit reason, and the attribute lets the compiler check the arguments against the format.
__attribute__((format(printf, 2, 3))) bool fail(Parser& p, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(p.reason, sizeof p.reason, format, args);
  va_end(args);
  return false;
}

// The flag makes parseResourceText report kOutOfMemory and not kMalformed. The line is set to 0
// because the input is not to blame.
bool failOutOfMemory(Parser& p) {
  p.outOfMemory = true;
  p.line = 0;
  return fail(p, "out of memory");
}

// How many bytes of a word to quote in a message: at most kMaxWordShown, never
// ending inside a UTF-8 sequence.
int shownLength(const Token& word) { return static_cast<int>(osUtf8CutLength(word.start, word.length, kMaxWordShown)); }

// The lengths must match too, so STRINGS is not taken for STRING. Case matters, and a quoted "END"
// is never the directive.
bool wordIs(const Token& token, const char* word) {
  size_t n = std::strlen(word);
  return !token.quoted && token.length == n && std::memcmp(token.start, word, n) == 0;
}

// Later steps rely on this check having passed: they can put words into messages without meeting
// control bytes or broken UTF-8. A carriage return inside a line is refused as well, since
// parseAll strips only one at the end.
bool checkLineBytes(Parser& p, const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (b == 0) return fail(p, "NUL byte");
    if ((b < 0x20 && b != '\t') || b == 0x7F) return fail(p, "control character 0x%02X", b);
    if (b < 0x80) {
      ++i;
      continue;
    }
    OsUtf8Char c;
    if (osDecodeUtf8(s + i, n - i, &c) != osUtf8Ok) return fail(p, "invalid UTF-8 (byte 0x%02X)", b);
    // Steps over the whole character, so that its continuation bytes are not judged as starts of
    // characters.
    i += c.length;
  }
  return true;
}

// On entry *position is at the opening quote; on success it is just past the closing one. On
// failure neither the position, the token nor poolUsed changes.
bool readQuoted(Parser& p, const char* s, size_t n, size_t* position, Token* token) {
  size_t i = *position + 1;  // after the opening quote
  // The pool holds at most the bytes of the input, which bound every decoded text.
  if (p.poolCapacity - p.poolUsed < n - i + 1) return fail(p, "text pool exhausted");
  // Decodes straight into the free end of the pool. A text never needs more than its source:
  // "a\nb" takes 6 bytes in the file and 4 in the pool, three characters and the NUL, because the
  // two quotes leave room for it.
  char* out = p.pool + p.poolUsed;
  size_t outLength = 0;
  bool closed = false;
  while (i < n) {
    char c = s[i];
    if (c == '"') {
      closed = true;
      ++i;
      break;
    }
    if (c == '\\') {
      // A backslash as the last byte of the line has nothing to escape; leaving closed false
      // reports the text as unterminated.
      if (i + 1 >= n) break;
      // Unsigned, so that bytes from 0x80 up fall through to the numeric message and no lone part
      // of a UTF-8 character is printed.
      unsigned char escaped = static_cast<unsigned char>(s[i + 1]);
      if (escaped == '"' || escaped == '\\') {
        c = static_cast<char>(escaped);
      } else if (escaped == 'n') {
        c = '\n';
      } else if (escaped > 0x20 && escaped < 0x7F) {
        return fail(p, "unknown escape \\%c", escaped);
      } else {
        return fail(p, "unknown escape: backslash before byte 0x%02X", escaped);
      }
      i += 2;
    } else {
      ++i;
    }
    // Counts decoded bytes, so an escape counts as one. A text of exactly the maximum passes; the
    // next byte fails.
    if (outLength == kResourceMaxTextBytes) {
      return fail(p, "text longer than %zu bytes", kResourceMaxTextBytes);
    }
    out[outLength++] = c;
  }
  if (!closed) return fail(p, "unterminated quoted text");
  if (i < n && s[i] != ' ' && s[i] != '\t') return fail(p, "a blank must follow a quoted text");
  out[outLength] = '\0';
  // Claims the text and its NUL only now that the text is known to be good.
  p.poolUsed += outLength + 1;
  *token = Token{true, out, outLength};
  *position = i;
  return true;
}

// A # starts a comment only where a new word could begin: a#b is one word, and a # inside quotes
// is text. The rest of the line after a comment mark is not split.
bool tokenize(Parser& p, const char* s, size_t n, Token* tokens, int* count) {
  *count = 0;
  size_t i = 0;
  for (;;) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n || s[i] == '#') return true;
    // Tested before a slot is taken, so word 33 is refused without writing past the array.
    if (*count == kMaxTokens) return fail(p, "more than %d words on a line", kMaxTokens);
    Token* token = &tokens[(*count)++];
    if (s[i] == '"') {
      if (!readQuoted(p, s, n, &i, token)) return false;
      // readQuoted has already moved i past the text, so the scan for a bare word must be skipped.
      continue;
    }
    size_t start = i;
    while (i < n && s[i] != ' ' && s[i] != '\t') {
      if (s[i] == '"') return fail(p, "quote inside a word");
      ++i;
    }
    *token = Token{false, s + start, i - start};
  }
}

// A decimal number in min..max from a bare word.
bool readNumber(Parser& p, const Token& token, const char* what, int min, int max, int* value) {
  if (token.quoted) return fail(p, "%s must be a number, not a quoted text", what);
  long result = 0;
  // Only digits pass, so -1 and +1 are refused as non-numbers, while leading zeros are accepted:
  // 007 is 7.
  for (size_t i = 0; i < token.length; ++i) {
    char c = token.start[i];
    if (c < '0' || c > '9') {
      return fail(p, "%s must be a number, not %.*s", what, shownLength(token), token.start);
    }
    result = result * 10 + (c - '0');
    // Stopping at the first value above max keeps a long run of digits from overflowing. With max
    // 65535, 99999999999 stops at 99999 and then fails the range check below.
    if (result > max) break;
  }
  if (result < min || result > max) {
    return fail(p, "%s %.*s is out of range %d..%d", what, shownLength(token), token.start, min,
                max);
  }
  *value = static_cast<int>(result);
  return true;
}

bool readText(Parser& p, const Token& token, const char* what, const char** text) {
  if (!token.quoted) {
    return fail(p, "%s must be a quoted text, not %.*s", what, shownLength(token), token.start);
  }
  *text = token.start;
  return true;
}

struct StyleName {
  const char* name;
  unsigned bit;
  // The dialog styles leave this 0, because parseDialog does not look at it.
  unsigned classMask;  // bit (1 << WinuiControlClass) per class that takes the style
};

constexpr unsigned classBit(WinuiControlClass c) { return 1u << c; }
// Covers class values 0 to 7, one bit for each of the eight classes in kClasses. A class with a
// higher value would be refused even DISABLED or HIDDEN until this is widened.
constexpr unsigned kAllClasses = 0xFFu;

const StyleName kControlStyles[] = {
    {"DISABLED", winuiStyleDisabled, kAllClasses},
    {"HIDDEN", winuiStyleHidden, kAllClasses},
    {"GROUP", winuiStyleGroup, kAllClasses},
    {"TABSTOP", winuiStyleTabStop, kAllClasses},
    {"PASSWORD", winuiStylePassword, classBit(winuiClassEdit)},
    {"READONLY", winuiStyleReadOnly, classBit(winuiClassEdit)},
    {"MULTILINE", winuiStyleMultiline, classBit(winuiClassEdit) | classBit(winuiClassStatic)},
    {"NUMBER", winuiStyleNumber, classBit(winuiClassEdit)},
    {"OWNERDRAW", winuiStyleOwnerDraw,
     classBit(winuiClassStatic) | classBit(winuiClassButton) | classBit(winuiClassDefButton) |
         classBit(winuiClassComboBox)},
    {"CENTER", winuiStyleCenter, classBit(winuiClassStatic)},
    {"RIGHT", winuiStyleRight, classBit(winuiClassStatic)},
};

const StyleName kDialogStyles[] = {
    {"CENTER", winuiDialogCenter, 0},
    {"CHILD", winuiDialogChild, 0},
};

struct ClassName {
  const char* name;
  WinuiControlClass controlClass;
};

const ClassName kClasses[] = {
    {"STATIC", winuiClassStatic},       {"GROUPBOX", winuiClassGroupBox},
    {"EDIT", winuiClassEdit},           {"BUTTON", winuiClassButton},
    {"DEFBUTTON", winuiClassDefButton}, {"CHECKBOX", winuiClassCheckBox},
    {"RADIOBUTTON", winuiClassRadioButton}, {"COMBOBOX", winuiClassComboBox},
};

// Looks the table up backwards, for messages. parseControl passes only classes it took from
// kClasses, so "?" does not appear there.
const char* className(WinuiControlClass controlClass) {
  for (const ClassName& entry : kClasses) {
    if (entry.controlClass == controlClass) return entry.name;
  }
  return "?";
}

// count includes the directive itself, so a correct line has exactly 3 tokens and tokens[3] is the
// first one too many.
bool parseString(Parser& p, const Token* tokens, int count) {
  if (p.inDialog) return fail(p, "STRING inside a DIALOG (missing END?)");
  if (count < 3) return fail(p, "STRING needs an id and a quoted text");
  if (count > 3) {
    if (tokens[3].quoted) return fail(p, "unexpected quoted text after the STRING text");
    return fail(p, "unexpected %.*s after the STRING text", shownLength(tokens[3]),
                tokens[3].start);
  }
  int id = 0;
  const char* text = nullptr;
  if (!readNumber(p, tokens[1], "STRING id", 0, kResourceMaxId, &id)) return false;
  if (!readText(p, tokens[2], "STRING text", &text)) return false;
  if (testAndSet(p.stringSeen, id)) return fail(p, "duplicate STRING id %d", id);
  // The id was range-checked before it is narrowed here, and the length is that of the decoded
  // text, which lies in the pool.
  ResourceString entry{static_cast<uint16_t>(id), static_cast<uint32_t>(tokens[2].length), text};
  if (!p.strings.push(entry)) return failOutOfMemory(p);
  return true;
}

bool parseDialog(Parser& p, const Token* tokens, int count) {
  if (p.inDialog) {
    return fail(p, "DIALOG inside DIALOG %d (missing END?)", p.dialogs.items[p.dialogs.count - 1].id);
  }
  if (count < 7) return fail(p, "DIALOG needs an id, x, y, width, height and a quoted caption");
  if (p.dialogs.count == static_cast<size_t>(kResourceMaxDialogs)) {
    return fail(p, "more than %d dialogs", kResourceMaxDialogs);
  }
  // Starts with no styles and no controls. The count grows as CONTROL lines follow, and the
  // controls pointer is filled in only after the whole parse.
  DialogTemplate dialog{};
  constexpr int kMax = kResourceMaxDialogCoordinate;
  // The checks run from left to right and stop at the first failure, so the message names the
  // first wrong field. Positions may be 0, but sizes start at 1.
  if (!readNumber(p, tokens[1], "DIALOG id", 0, kResourceMaxId, &dialog.id) ||
      !readNumber(p, tokens[2], "DIALOG x", 0, kMax, &dialog.x) ||
      !readNumber(p, tokens[3], "DIALOG y", 0, kMax, &dialog.y) ||
      !readNumber(p, tokens[4], "DIALOG width", 1, kMax, &dialog.width) ||
      !readNumber(p, tokens[5], "DIALOG height", 1, kMax, &dialog.height) ||
      !readText(p, tokens[6], "DIALOG caption", &dialog.caption)) {
    return false;
  }
  for (int t = 7; t < count; ++t) {
    const StyleName* found = nullptr;
    for (const StyleName& style : kDialogStyles) {
      if (wordIs(tokens[t], style.name)) found = &style;
    }
    if (found == nullptr) {
      if (tokens[t].quoted) return fail(p, "unexpected quoted text among DIALOG styles");
      return fail(p, "unknown DIALOG style %.*s", shownLength(tokens[t]), tokens[t].start);
    }
    // Styles may come in either order, and repeating one changes nothing.
    dialog.style |= found->bit;
  }
  if (testAndSet(p.dialogSeen, dialog.id)) return fail(p, "duplicate DIALOG id %d", dialog.id);
  // The number of controls so far is the index of this dialog's first one: after a dialog with 3
  // controls, the next starts at 3. Both arrays get an entry for each dialog and share its index.
  if (!p.dialogs.push(dialog) || !p.dialogFirstControl.push(p.controls.count)) {
    return failOutOfMemory(p);
  }
  // Control ids need to be unique only within a dialog, so 101 may be used again in the next one.
  std::memset(p.controlSeen, 0, sizeof p.controlSeen);
  p.inDialog = true;
  p.dialogLine = p.line;
  return true;
}

bool parseControl(Parser& p, const Token* tokens, int count) {
  if (!p.inDialog) return fail(p, "CONTROL outside a DIALOG");
  // The reference stays good through this function because only controls is pushed to; a push to
  // dialogs could move it.
  DialogTemplate& dialog = p.dialogs.items[p.dialogs.count - 1];
  if (count < 8) {
    return fail(p, "CONTROL needs an id, a class, x, y, width, height and a quoted text");
  }
  if (dialog.controlCount == kResourceMaxControlsPerDialog) {
    return fail(p, "more than %d controls in DIALOG %d", kResourceMaxControlsPerDialog, dialog.id);
  }
  ControlTemplate control{};
  if (!readNumber(p, tokens[1], "CONTROL id", 0, kResourceMaxId, &control.id)) return false;
  const ClassName* found = nullptr;
  for (const ClassName& entry : kClasses) {
    if (wordIs(tokens[2], entry.name)) found = &entry;
  }
  if (found == nullptr) {
    if (tokens[2].quoted) return fail(p, "CONTROL class must be a word, not a quoted text");
    return fail(p, "unknown CONTROL class %.*s", shownLength(tokens[2]), tokens[2].start);
  }
  control.controlClass = found->controlClass;
  constexpr int kMax = kResourceMaxDialogCoordinate;
  if (!readNumber(p, tokens[3], "CONTROL x", 0, kMax, &control.x) ||
      !readNumber(p, tokens[4], "CONTROL y", 0, kMax, &control.y) ||
      !readNumber(p, tokens[5], "CONTROL width", 1, kMax, &control.width) ||
      !readNumber(p, tokens[6], "CONTROL height", 1, kMax, &control.height) ||
      !readText(p, tokens[7], "CONTROL text", &control.text)) {
    return false;
  }
  // The class was settled first because each style is checked against it: PASSWORD on an EDIT is
  // taken, on a BUTTON it is refused.
  for (int t = 8; t < count; ++t) {
    const StyleName* style = nullptr;
    for (const StyleName& entry : kControlStyles) {
      if (wordIs(tokens[t], entry.name)) style = &entry;
    }
    if (style == nullptr) {
      if (tokens[t].quoted) return fail(p, "unexpected quoted text among CONTROL styles");
      return fail(p, "unknown CONTROL style %.*s", shownLength(tokens[t]), tokens[t].start);
    }
    if ((style->classMask & classBit(control.controlClass)) == 0) {
      return fail(p, "style %s does not apply to class %s", style->name,
                  className(control.controlClass));
    }
    control.style |= style->bit;
  }
  if ((control.style & winuiStyleCenter) && (control.style & winuiStyleRight)) {
    return fail(p, "styles CENTER and RIGHT exclude each other");
  }
  // A control may touch the edge. In a dialog 76 wide, x 2 with width 74 ends exactly at 76 and
  // fits; width 75 does not.
  if (control.x + control.width > dialog.width || control.y + control.height > dialog.height) {
    return fail(p, "CONTROL %d (%d %d %d %d) lies outside DIALOG %d (%d x %d)", control.id,
                control.x, control.y, control.width, control.height, dialog.id, dialog.width,
                dialog.height);
  }
  // Id 0 is for labels that no code addresses; any other id names one control.
  if (control.id != 0 && testAndSet(p.controlSeen, control.id)) {
    return fail(p, "duplicate CONTROL id %d in DIALOG %d", control.id, dialog.id);
  }
  if (!p.controls.push(control)) return failOutOfMemory(p);
  // Counted only after the push succeeded, so the count matches the run of stored controls. The
  // run is unbroken because only one dialog can be open at a time.
  dialog.controlCount += 1;
  return true;
}

// The template was stored by parseDialog already, so closing it needs only the flag. Without END
// the next STRING or DIALOG line is refused.
bool parseEnd(Parser& p, const Token* tokens, int count) {
  if (!p.inDialog) return fail(p, "END without DIALOG");
  if (count > 1) {
    if (tokens[1].quoted) return fail(p, "unexpected quoted text after END");
    return fail(p, "unexpected %.*s after END", shownLength(tokens[1]), tokens[1].start);
  }
  p.inDialog = false;
  return true;
}

bool parseLine(Parser& p, const char* s, size_t n) {
  Token tokens[kMaxTokens];
  int count = 0;
  if (!tokenize(p, s, n, tokens, &count)) return false;
  // Blank lines and lines holding only a comment have no words and are accepted anywhere, even
  // inside a dialog.
  if (count == 0) return true;
  const Token& directive = tokens[0];
  if (directive.quoted) return fail(p, "a line must begin with a directive, not a quoted text");
  if (wordIs(directive, "STRING")) return parseString(p, tokens, count);
  if (wordIs(directive, "DIALOG")) return parseDialog(p, tokens, count);
  if (wordIs(directive, "CONTROL")) return parseControl(p, tokens, count);
  if (wordIs(directive, "END")) return parseEnd(p, tokens, count);
  return fail(p, "unknown directive %.*s", shownLength(directive), directive.start);
}

bool parseAll(Parser& p) {
  size_t position = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first word and make
  // its directive unknown.
  if (p.length >= 3 && p.data[0] == 0xEF && p.data[1] == 0xBB && p.data[2] == 0xBF) position = 3;
  while (position < p.length) {
    ++p.line;
    const unsigned char* start = p.data + position;
    const void* newline = std::memchr(start, '\n', p.length - position);
    // The last line may end without a newline; it then reaches to the end of the input.
    size_t lineLength = newline != nullptr
                            ? static_cast<size_t>(static_cast<const unsigned char*>(newline) - start)
                            : p.length - position;
    // The position moves on before the carriage return is trimmed, so that byte is still passed
    // over. For "END\r\n" the length is 4 and the position advances by 5; only then does the
    // length drop to 3.
    position += lineLength + (newline != nullptr ? 1 : 0);
    if (lineLength > 0 && start[lineLength - 1] == '\r') --lineLength;
    if (!checkLineBytes(p, start, lineLength)) return false;
    if (!parseLine(p, reinterpret_cast<const char*>(start), lineLength)) return false;
  }
  if (p.inDialog) {
    // Points the message at the DIALOG line left open and not at the end of the file.
    p.line = p.dialogLine;
    return fail(p, "DIALOG %d has no END", p.dialogs.items[p.dialogs.count - 1].id);
  }
  return true;
}

// Ids are 16-bit and widened to int, so the subtraction cannot overflow.
int compareStringIds(const void* a, const void* b) {
  int left = static_cast<const ResourceString*>(a)->id;
  int right = static_cast<const ResourceString*>(b)->id;
  return left - right;
}

// For the failure path only. After a success these blocks belong to the ResourceData, apart from
// the index array. The Parser object itself is left to the caller.
void releaseParser(Parser& p) {
  std::free(p.pool);
  std::free(p.strings.items);
  std::free(p.dialogs.items);
  std::free(p.dialogFirstControl.items);
  std::free(p.controls.items);
}

void writeError(const char* name, unsigned line, const char* reason, char* error,
                size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  std::snprintf(error, errorSize, "%s:%u: %s", name != nullptr ? name : "(text)", line, reason);
}

}  // namespace

// *data is null unless the result is kOk, and then the caller owns it and releases it with
// freeResourceData. Empty input, even a null text of length 0, is valid and gives a ResourceData
// without entries.
ParseResult parseResourceText(const char* name, const char* text, size_t length,
                              ResourceData** data, char* error, size_t errorSize) {
  *data = nullptr;
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  if (text == nullptr && length > 0) {
    writeError(name, 0, "no text", error, errorSize);
    return ParseResult::kMalformed;
  }
  if (length > kResourceMaxFileBytes) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "larger than %zu bytes", kResourceMaxFileBytes);
    writeError(name, 0, reason, error, errorSize);
    return ParseResult::kMalformed;
  }

  // About 25 KB of id bitmaps: on the heap rather than the caller's stack.
  Parser* parser = new (std::nothrow) Parser();
  ResourceData* result = new (std::nothrow) ResourceData();
  // The extra byte also keeps the request above zero for empty input, where malloc could return
  // null and look like a lack of memory.
  char* pool = static_cast<char*>(std::malloc(length + 1));
  if (parser == nullptr || result == nullptr || pool == nullptr) {
    delete parser;
    delete result;
    std::free(pool);
    writeError(name, 0, "out of memory", error, errorSize);
    return ParseResult::kOutOfMemory;
  }
  Parser& p = *parser;
  p.data = reinterpret_cast<const unsigned char*>(text);
  p.length = length;
  p.pool = pool;
  p.poolCapacity = length + 1;

  if (!parseAll(p)) {
    // Must come before the parser is deleted, since the line and the reason are stored in it.
    writeError(name, p.line, p.reason, error, errorSize);
    ParseResult failure = p.outOfMemory ? ParseResult::kOutOfMemory : ParseResult::kMalformed;
    releaseParser(p);
    delete parser;
    delete result;
    return failure;
  }

  // findResourceString searches by halving and needs this order. The test also keeps qsort from
  // being called with the null array of a file without strings.
  if (p.strings.count > 1) {
    std::qsort(p.strings.items, p.strings.count, sizeof(ResourceString), compareStringIds);
  }
  // Controls are no longer added, so the array cannot move and pointers into it will hold. A
  // dialog without controls gets null and not a pointer to its neighbour's.
  for (size_t i = 0; i < p.dialogs.count; ++i) {
    DialogTemplate& dialog = p.dialogs.items[i];
    dialog.controls =
        dialog.controlCount > 0 ? p.controls.items + p.dialogFirstControl.items[i] : nullptr;
  }
  result->strings = p.strings.items;
  result->stringCount = p.strings.count;
  result->dialogs = p.dialogs.items;
  result->dialogCount = p.dialogs.count;
  result->controls = p.controls.items;
  result->controlCount = p.controls.count;
  result->textPool = p.pool;
  // The other arrays and the pool now belong to result, so only the indexes are freed. Parser has
  // no destructor, and deleting it leaves the handed-over blocks alone.
  std::free(p.dialogFirstControl.items);
  delete parser;
  *data = result;
  return ParseResult::kOk;
}

// Searches the half-open range low..high. With ids 5, 9 and 20, looking for 7 tries 9 (high
// becomes 1), then 5 (low becomes 1), and ends with null. No strings at all means that the loop
// never runs.
const ResourceString* findResourceString(const ResourceData* data, uint16_t id) {
  size_t low = 0;
  size_t high = data->stringCount;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (data->strings[middle].id == id) return &data->strings[middle];
    if (data->strings[middle].id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

// Goes through the dialogs one by one because they stay in file order; kResourceMaxDialogs limits
// the work.
const DialogTemplate* findResourceDialog(const ResourceData* data, int id) {
  for (size_t i = 0; i < data->dialogCount; ++i) {
    if (data->dialogs[i].id == id) return &data->dialogs[i];
  }
  return nullptr;
}

// Accepts null. The dialogs' control lists and captions are not freed one by one, since they point
// into the shared controls and text blocks. Pointers handed out by the find functions end here.
void freeResourceData(ResourceData* data) {
  if (data == nullptr) return;
  std::free(data->strings);
  std::free(data->dialogs);
  std::free(data->controls);
  std::free(data->textPool);
  delete data;
}

}  // namespace winui
