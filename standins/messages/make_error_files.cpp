// make_error_files: builds the server's error message files from their readable sources.
//
//   make_error_files OUT_DIR TABLE_FILE SOURCE.txt...
//
// Each source NAME.txt gives NAME.ERR in OUT_DIR: a flat file of 82-byte records, record
// n at byte n * 82, each the message text padded with blanks; records no message uses
// are blank. A source line is "CODE TEXT" (blank lines and lines beginning with '#' are
// skipped); CODE must be one that the code-to-record rule places in NAME.ERR. TABLE_FILE
// receives every message as C++ initialisers {code, "text"} for the bind library's
// output texts. Any fault in a source (a code of another file, two codes on one record,
// a text over 82 bytes, a byte outside printable ASCII, a '%' not starting "%s", more
// than five insertion points, a trailing blank) stops the build with the line named.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server_messages.h"

namespace {

struct Message {
  int32_t code;
  std::string text;
};

bool fail(const std::string& where, const char* what) {
  std::fprintf(stderr, "make_error_files: %s: %s\n", where.c_str(), what);
  return false;
}

const char* textProblem(const std::string& text) {
  if (text.empty()) return "empty message text";
  if (text.size() > messageRecordSize) return "message text longer than 82 bytes";
  if (text.back() == ' ') return "message text ends with a blank";
  int insertions = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7E) return "byte outside printable ASCII";
    if (c == '%') {
      if (i + 1 >= text.size() || text[i + 1] != 's') return "'%' that does not start \"%s\"";
      ++insertions;
      ++i;
    }
  }
  if (insertions > static_cast<int>(hyvMaxMessageTokens)) return "more than five insertion points";
  return nullptr;
}

bool parseCode(const std::string& text, int32_t& code) {
  if (text.size() < 2 || text[0] != '-') return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  errno = 0;
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || value < INT32_MIN) return false;
  code = static_cast<int32_t>(value);
  return true;
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(".txt");
  if (dot == std::string::npos || dot + 4 != name.size()) return "";
  return name.substr(0, dot);
}

bool buildFile(const std::string& source, const std::string& outDir, std::vector<Message>& all) {
  std::string name = baseName(source);
  if (name.empty()) return fail(source, "a source must be named NAME.txt");
  std::string fileName = name + ".ERR";
  FILE* in = std::fopen(source.c_str(), "r");
  if (in == nullptr) return fail(source, "cannot be read");
  std::vector<std::string> records;
  std::vector<int32_t> owners;
  char buffer[512];
  int lineNumber = 0;
  bool ok = true;
  while (ok && std::fgets(buffer, sizeof buffer, in) != nullptr) {
    ++lineNumber;
    std::string line(buffer);
    std::string where = source + ":" + std::to_string(lineNumber);
    if (line.empty() || line.back() != '\n') {
      ok = fail(where, "line too long or without line end");
      break;
    }
    line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    int32_t code = 0;
    if (blank == std::string::npos || !parseCode(line.substr(0, blank), code)) {
      ok = fail(where, "expected \"CODE TEXT\" with a negative decimal code");
      break;
    }
    std::string text = line.substr(blank + 1);
    if (const char* problem = textProblem(text)) {
      ok = fail(where, problem);
      break;
    }
    MessageRecordPlace place{};
    if (!messageRecordFor(code, place) || fileName != place.fileName) {
      ok = fail(where, "the code does not belong to this file");
      break;
    }
    size_t record = static_cast<size_t>(place.record);
    if (records.size() <= record) {
      records.resize(record + 1);
      owners.resize(record + 1, 0);
    }
    if (owners[record] != 0) {
      ok = fail(where, ("record " + std::to_string(record) + " is already used by code " +
                        std::to_string(owners[record])).c_str());
      break;
    }
    owners[record] = code;
    records[record] = text;
    all.push_back({code, text});
  }
  std::fclose(in);
  if (!ok) return false;
  std::string outPath = outDir + "/" + fileName;
  std::string temporary = outPath + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return fail(outPath, "cannot be written");
  for (const std::string& text : records) {
    std::string record = text;
    record.resize(messageRecordSize, ' ');
    std::fwrite(record.data(), 1, record.size(), out);
  }
  bool written = std::ferror(out) == 0;
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), outPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail(outPath, "cannot be written");
  }
  return true;
}

bool writeTable(const std::string& path, const std::vector<Message>& all) {
  std::string temporary = path + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) return fail(path, "cannot be written");
  std::fprintf(out, "// Generated by make_error_files from standins/messages/*.txt.\n");
  for (const Message& message : all) {
    std::fprintf(out, "{%d, \"", static_cast<int>(message.code));
    for (char c : message.text) {
      if (c == '"' || c == '\\') std::fputc('\\', out);
      std::fputc(c, out);
    }
    std::fprintf(out, "\"},\n");
  }
  bool written = std::ferror(out) == 0;
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail(path, "cannot be written");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_error_files OUT_DIR TABLE_FILE SOURCE.txt...\n");
    return 2;
  }
  std::vector<Message> all;
  for (int i = 3; i < argc; ++i)
    if (!buildFile(argv[i], argv[1], all)) return 1;
  return writeTable(argv[2], all) ? 0 : 1;
}
