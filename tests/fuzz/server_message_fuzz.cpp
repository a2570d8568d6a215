// Fuzz target of the insertion of texts into a server message format (a format read
// from a file): the input is split at its first NUL into the format and up to ten
// insertion texts separated by NULs; the output buffer is of a size the input chooses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/server_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t outSize = data[0];  // 0 .. 255
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 11) {
    size_t end = input.find('\0', start);
    parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<const char*> texts;
  for (size_t i = 1; i < parts.size(); ++i) texts.push_back(parts[i].c_str());
  std::vector<char> out(outSize + 1, '\x7f');
  size_t written = formatInsertions(parts[0].c_str(), texts.data(), texts.size(), out.data(), outSize);
  // Nothing is written past the given size, and the text is terminated within it.
  if (out[outSize] != '\x7f') __builtin_trap();
  if (outSize > 0 && (written >= outSize || out[written] != '\0')) __builtin_trap();
  return 0;
}
