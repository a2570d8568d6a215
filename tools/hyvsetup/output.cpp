// Text forms of results (see output.h).
#include "output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "commands.h"
#include "os/utf8.h"

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when the bytes there do not form one.
size_t utf8Length(std::string_view text, size_t at) {
  // The decoder is told how many bytes remain, so a sequence cut off at the end of text is not
  // read past it. at must not exceed text.size(), or the subtraction wraps around.
  OsUtf8Char c;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  return osDecodeUtf8(bytes + at, text.size() - at, &c) == osUtf8Ok ? c.length : 0;
}

}  // namespace

namespace {

// Checks over the bytes of a cell eight at a time, for the many cells that need no
// work byte by byte. A word's lanes are its bytes; kHigh marks each lane's top bit.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// memcpy allows any alignment of bytes, of which 8 must be readable. The byte order of the machine
// does not matter, since callers ask only whether some lane matches, not which.
uint64_t wordAt(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// True when text holds only ASCII bytes.
bool isAscii(std::string_view text) {
  // Collects the bits of all bytes and tests them once at the end. A tail byte lands in the lowest
  // lane, whose top bit kHigh also covers: 0xC3 leaves 0x80 and makes the text non-ASCII.
  uint64_t any = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) any |= wordAt(text.data() + at);
  for (; at < text.size(); ++at) any |= static_cast<unsigned char>(text[at]);
  return (any & kHigh) == 0;
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there, compare as
// below 0x20 and break UTF-8 text.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// True when text holds a byte below 0x20 or 0x7F (a lane below n sets its top bit in
// (w - n * kOnes) & ~w; 0x7F is the lane that is 0 after XOR 0x7F).
bool hasControl(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const uint64_t w = wordAt(text.data() + at), del = w ^ (0x7F * kOnes);
    // A lane of 0x1F becomes 0xFF after the subtraction and is marked; 0x20 becomes 0 and is not.
    // ~w drops lanes from 0x80 up. A borrow can wrongly mark the lane above, but only a lane that
    // is itself a match borrows, so the yes or no stays right.
    if (((w - 0x20 * kOnes) & ~w & kHigh) | ((del - kOnes) & ~del & kHigh)) return true;
  }
  for (; at < text.size(); ++at)
    if (isControl(text[at])) return true;
  return false;
}

}  // namespace

// Measures the raw text, yet fits what is printed, because appendPrintable replaces each control
// byte by exactly one '?'.
size_t cellWidth(std::string_view text) {
  if (isAscii(text)) return text.size();
  size_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t n = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : utf8Length(text, at);
    // A byte that starts no valid sequence moves on by one, so the loop always advances.
    at += n ? n : 1;
    ++width;
  }
  return width;
}

// Takes the line breaks out before printable() sees the text, since that would turn them into '?'
// too.
std::string printableLines(const std::string& text, const char* indent) {
  std::string shown;
  std::string line;
  auto endLine = [&] {
    shown += printable(line);
    line.clear();
  };
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    // Steps onto the LF so that CR LF counts as one break. This must precede the end test below,
    // or a final CR LF would leave an indented empty line.
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    endLine();
    if (at + 1 < text.size()) shown += std::string("\n") + indent;
  }
  endLine();
  return shown;
}

bool isValidUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = utf8Length(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string printable(const std::string& text) {
  std::string shown;
  appendPrintable(&shown, text);
  return shown;
}

// text must not point into *out: the append may move that buffer, and text is read again
// afterwards. Only the bytes from the old end onwards are changed, so line ends of earlier rows
// survive.
void appendPrintable(std::string* out, std::string_view text) {
  const size_t from = out->size();
  out->append(text);
  if (!hasControl(text)) return;
  for (size_t i = from; i < out->size(); ++i)
    if (isControl((*out)[i])) (*out)[i] = '?';
}

std::string jsonString(const std::string& text) {
  std::string json;
  appendJsonString(&json, text);
  return json;
}

void appendJsonString(std::string* out, std::string_view text) {
  std::string& json = *out;
  json += '"';
  // Most texts are plain ASCII that needs no escape: taken whole.
  if (isAscii(text) && !hasControl(text) && text.find_first_of("\"\\") == std::string_view::npos) {
    json.append(text);
    json += '"';
    return;
  }
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t n = utf8Length(text, at);
    if (n == 0) {
      // One replacement per byte, not per broken sequence: the cut sequence E2 82 gives two.
      json += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json.append(text, at, n);
    }
    at += n;
  }
  json += '"';
}

void appendColumnsLine(std::string* out, const std::string_view* cells, size_t count, const size_t* widths) {
  const size_t start = out->size();
  for (size_t i = 0; i < count; ++i) {
    appendPrintable(out, cells[i]);
    // widths[i] must be at least the cell's width, or the subtraction wraps to a huge count. A
    // cell 3 wide in a column of 4 gets 4 - 3 + 2 = 3 blanks.
    if (i + 1 < count) out->append(widths[i] - cellWidth(cells[i]) + 2, ' ');
  }
  // An empty last cell would leave the padding before it at the line's end. The trim stops at
  // start, so it cannot reach into rows already in *out.
  size_t end = out->size();
  while (end > start && (*out)[end - 1] == ' ') --end;
  out->resize(end);
  *out += '\n';
}

void printColumns(std::FILE* out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      // Rows may differ in length; i rises by one from 0, so one new column at a time is enough.
      if (widths.size() <= i) widths.push_back(0);
      const size_t w = cellWidth(row[i]);
      if (w > widths[i]) widths[i] = w;
    }
  std::string line;
  std::vector<std::string_view> cells;
  for (const auto& row : rows) {
    // The views point into the strings of rows, which outlive the loop; both buffers are reused
    // from row to row.
    cells.assign(row.begin(), row.end());
    line.clear();
    appendColumnsLine(&line, cells.data(), cells.size(), widths.data());
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

namespace {

// The complaints of this run, for the JSON error object.
std::vector<std::string> complaints;
std::string jsonErrorMembers;  // ", \"key\": value" each
bool jsonErrors = false;
bool jsonResultPrinted = false;
bool writtenBeforeFailure = false;

}  // namespace

// Keeps the raw line, because the JSON object does its own escaping. Returning status lets a
// caller print and return in one statement.
int complain(int status, const std::string& line) {
  std::fprintf(stderr, "hyvsetup: %s\n", printable(line).c_str());
  complaints.push_back(line);
  return status;
}

void reportErrorsAsJson(bool on) { jsonErrors = on; }
// The member is inserted unchanged, so it must already be valid JSON.
void addToJsonError(const std::string& member) { jsonErrorMembers += ", " + member; }
void noteWrittenBeforeFailure() { writtenBeforeFailure = true; }
void keepComplaint(const std::string& line) { complaints.push_back(line); }
void noteJsonResult() { jsonResultPrinted = true; }

const char* statusKind(int status) {
  switch (status) {
    case exitDone: return "done";
    case exitFailed: return "failed";
    case exitUsage: return "usage";
    case exitCancelled: return "cancelled";
    case exitCancelledAfterApply: return "cancelled_after_apply";
    case exitNotFound: return "not_found";
    case exitExists: return "exists";
    case exitFileError: return "file";
    case exitLockBusy: return "lock_busy";
    case exitDriverProblem: return "driver";
    case exitRefused: return "refused";
  }
  // Statuses without a case of their own, such as doctor's 20 and 21, are reported as "failed".
  return "failed";
}

int finishOutput(int status) {
  if (jsonErrors && status != exitDone && !jsonResultPrinted) {
    const bool changed = writtenBeforeFailure || status == exitCancelledAfterApply;
    // With no complaint recorded, the status word serves as the message, so that member is never
    // empty.
    std::string json = std::string("{\"changed\": ") + (changed ? "true" : "false") + ", \"error\": \"" + statusKind(status) +
                       "\", \"status\": " + std::to_string(status) + ", \"message\": " +
                       jsonString(complaints.empty() ? statusKind(status) : complaints.front()) +
                       ", \"messages\": [";
    for (size_t i = 0; i < complaints.size(); ++i) json += (i ? ", " : "") + jsonString(complaints[i]);
    std::printf("%s]%s}\n", json.c_str(), jsonErrorMembers.c_str());
  }
  // Cleared so that a value left by an earlier call is not taken for the reason of a failed flush.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // ferror also catches a write that failed earlier, when the flush itself succeeds; errno is then
  // usually 0 and the general wording is used.
  if (!flushed || std::ferror(stdout)) {
    const int why = errno;
    std::clearerr(stdout);
    // stderr only: stdout is what failed.
    std::fprintf(stderr, "hyvsetup: standard output could not be written (%s)\n",
                 why ? std::strerror(why) : "write error");
    // Replaces whatever status the command had, including a failure.
    return exitFileError;
  }
  return status;
}

const char* scopeWords(bool system) { return system ? "system data sources" : "user data sources"; }
const char* scopeName(bool system) { return system ? "system" : "user"; }
