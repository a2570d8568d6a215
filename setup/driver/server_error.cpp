// The server's error messages from its error message files.
#include "driver/server_error.h"

#include <cstring>

#include "common/resource_text.h"
#include "kqutl16/files.h"
#include "kqutl16/text.h"

namespace {

constexpr size_t kPathSize = 256;
constexpr size_t kTokenFieldSize = hyvMessageTokenWidth + 1;
constexpr int kTokenCount = hyvMaxMessageTokens;

// Splits the token field (already terminated and trimmed) in place into five texts:
// tokens 1 to 4 end at a 0xFF, the fifth is all that follows the fourth 0xFF. A token
// whose separator is missing is empty.
void splitTokens(char* field, const char* tokens[kTokenCount]) {
  static const char empty[] = "";
  for (int i = 0; i < kTokenCount; ++i) tokens[i] = empty;
  char* start = field;
  tokens[0] = start;
  for (int i = 1; i < kTokenCount; ++i) {
    char* separator = std::strchr(start, static_cast<char>(hyvMessageTokenSeparator));
    if (!separator) return;
    *separator = '\0';
    start = separator + 1;
    tokens[i] = start;
  }
}

// home + '/' + fileName into path; false when it does not fit.
bool errorFilePath(const char* home, const char* fileName, char* path) {
  size_t homeLength = strnlen(home, sizeof ConnectionParams.homePath);
  if (homeLength == sizeof ConnectionParams.homePath) return false;
  bool separator = homeLength > 0 && home[homeLength - 1] != '/';
  size_t total = homeLength + (separator ? 1 : 0) + std::strlen(fileName);
  if (total >= kPathSize) return false;
  std::memcpy(path, home, homeLength);
  if (separator) path[homeLength++] = '/';
  std::strcpy(path + homeLength, fileName);
  return true;
}

// Reads the record into format (83 bytes) with its trailing blanks cut; false when the
// file does not open or holds fewer than 82 bytes there.
bool readRecord(const char* path, long record, char* format) {
  BosFile file = 0;
  bool found = false;
  if (bosFileOpen(path, 0, &file) == 0) {
    size_t done = 0;
    if (bosFileRead(file, record * static_cast<long>(serverErrorRecordLength), format,
                    serverErrorRecordLength, &done) == 0 &&
        done == serverErrorRecordLength) {
      format[serverErrorRecordLength] = '\0';
      strRightTrim(format);
      found = true;
    }
  }
  bosFileClose(file);
  return found;
}

}  // namespace

bool serverErrorRecord(int32_t code, const char** fileName, long* record) {
  struct Range {
    int32_t lowest, highest;
    const char* file;
    int32_t base;  // record = base - code
  };
  static const Range ranges[] = {
      {-399, -1, "HYVRES.ERR", -1},
      {-1198, -651, "HYVNET.ERR", -651},
      {-4998, -3001, "HYVMF.ERR", -3001},
      {-31999, -30000, "HYVMF.ERR", -29001},
  };
  for (const Range& r : ranges) {
    if (code >= r.lowest && code <= r.highest) {
      *fileName = r.file;
      *record = static_cast<long>(r.base) - code;
      return true;
    }
  }
  return false;
}

size_t formatInsertions(const char* format, const char* const* texts, size_t textCount, char* out,
                        size_t outSize) {
  if (outSize == 0) return 0;
  size_t used = 0, next = 0;
  auto put = [&](const char* text, size_t length) {
    size_t room = outSize - 1 - used;
    if (length > room) length = room;
    std::memcpy(out + used, text, length);
    used += length;
  };
  for (const char* p = format; *p != '\0' && used + 1 < outSize;) {
    if (p[0] == '%' && p[1] == 's' && next < textCount) {
      const char* text = texts[next++];
      if (text) put(text, std::strlen(text));
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      put("%", 1);
      p += 2;
    } else {
      put(p, 1);
      ++p;
    }
  }
  out[used] = '\0';
  return used;
}

void formatServerError(int32_t code, const HyvConnectionParams* params, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  char path[kPathSize];
  path[0] = '\0';
  const char* fileName = nullptr;
  long record = 0;
  bool haveFile = serverErrorRecord(code, &fileName, &record) && params &&
                  errorFilePath(params->homePath, fileName, path);

  char tokenField[kTokenFieldSize];
  std::memcpy(tokenField, serverSession.block.messageTokens, hyvMessageTokenWidth);
  tokenField[hyvMessageTokenWidth] = '\0';
  strRightTrim(tokenField);
  const char* tokens[kTokenCount];
  splitTokens(tokenField, tokens);

  char format[serverErrorRecordLength + 1];
  const char* first = tokens[0];
  if (!haveFile || !readRecord(path, record, format)) {
    loadResourceText(format, sizeof format, 666);
    convert(path, static_cast<long>(code));
    first = path;
  }
  const char* texts[kTokenCount] = {first, tokens[1], tokens[2], tokens[3], tokens[4]};
  formatInsertions(format, texts, kTokenCount, out, outSize);
}
