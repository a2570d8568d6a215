// Output texts of the bind library.
#include "bind_messages.h"

#include <cstdio>
#include <cstring>

#include "hyvsetup/server_client_interface.h"

namespace {

struct MessageText {
  int32_t code;
  const char* format;
};

constexpr MessageText kMessages[] = {
#include "standin_messages.inc"
};

}  // namespace

const char* bindMessageFormat(int32_t code) {
  // A linear search in which the first entry wins if a code occurs twice.
  for (const MessageText& message : kMessages)
    if (message.code == code) return message.format;
  return nullptr;
}

void writeOutputText(const char* format, const char* const* tokens, size_t count, char* output) {
  char text[hyvBindOutputSize];
  size_t length = insertTokens(format, tokens, count, text, sizeof text);
  // The extra byte is the terminator. This relies on insertTokens returning a length below
  // hyvBindOutputSize, and output must have room for that many bytes.
  std::memcpy(output, text, length + 1);
}

void writeRefusalText(const Refusal& refusal, char* output) {
  RefusalTokens tokens = refusalTokens(refusal);
  const char* format = bindMessageFormat(refusal.code);
  // Declared outside the if because format may point to it until the write. The longest text,
  // "HYV-2147483648", needs 15 bytes with its terminator.
  char fallback[32];
  if (format == nullptr) {
    std::snprintf(fallback, sizeof fallback, "HYV%d", static_cast<int>(refusal.code));
    format = fallback;
  }
  writeOutputText(format, tokens.items, refusal.count, output);
}
