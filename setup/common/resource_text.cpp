/*
 * Reads string-table entries through a 512-byte local buffer and copies them to the caller whole,
 * or cut between characters.
 */
#include "common/resource_text.h"

#include <cstring>

#include "common/char_class.h"
#include "common/setup_globals.h"
#include "winui/windows.h"

uint16_t loadResourceText(char* out, unsigned int id) {
  useCallResources();
  char text[512];
  int count = LoadStringA(resourceModule, id & 0xFFFF, text, sizeof(text));
  if (count <= 0) {
    out[0] = '\0';
    return 0;
  }
  // count leaves out the NUL, hence the extra byte.
  std::memcpy(out, text, static_cast<size_t>(count) + 1);
  return static_cast<uint16_t>(count);
}

size_t copyTextCut(char* out, size_t outSize, const char* text) {
  if (outSize == 0) return 0;
  size_t end = 0;
  while (text[end] != '\0') {
    size_t n = charLength(text + end);
    // One byte is reserved for the NUL: with outSize 4, a second 2-byte character would end at 4 >
    // 3 and is left out.
    if (end + n > outSize - 1) break;
    end += n;
  }
  std::memcpy(out, text, end);
  out[end] = '\0';
  return end;
}

uint16_t loadResourceText(char* out, size_t outSize, unsigned int id) {
  if (outSize == 0) return 0;
  char text[512];
  loadResourceText(text, id);
  return static_cast<uint16_t>(copyTextCut(out, outSize, text));
}
