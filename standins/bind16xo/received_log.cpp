// The received-lines log.
#include "received_log.h"

#include <cstdio>

#include "hyvsetup/server_client_interface.h"
#include "standin_files.h"

// Writes one character for printable ASCII other than the backslash and four for any other byte,
// so out needs 4 * length + 1 bytes.
void escapeForLog(const char* text, size_t length, char* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      out[used++] = static_cast<char>(c);
    } else {
      // The size 5 covers four characters and a NUL, which the next character overwrites; byte
      // 0x0A becomes \x0A.
      std::snprintf(out + used, 5, "\\x%02X", c);
      used += 4;
    }
  }
  out[used] = '\0';
}

void recordReceivedLine(const char* home, const char* command, size_t length) {
  if (homeProblem(home) != nullptr || !ensureStandinDirectory(home)) return;
  char path[4096];
  if (!standinPath(home, receivedLogFileName, path, sizeof path)) return;
  if (length >= hyvBindCommandSize) length = hyvBindCommandSize - 1;
  char escaped[4 * hyvBindCommandSize + 1];
  escapeForLog(command, length, escaped);
  // Taken after the escaping, so that other threads wait only for the append itself.
  std::lock_guard<std::mutex> guard(standinFileLock());
  appendLine(path, escaped);
}
