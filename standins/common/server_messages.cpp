// Message tokens, token insertion and the code-to-record rule.
#include "server_messages.h"

#include <cstdio>
#include <cstring>

// Zeroes the whole field, so nothing of an earlier, longer message remains behind a shorter one.
// Without a session it does nothing.
void clearMessageTokens(HyvSessionBlock* session, int32_t code) {
  if (session == nullptr) return;
  std::memset(session->messageTokens, 0, sizeof session->messageTokens);
  session->lastResult = code;
}

// Clears the field first and then fills it from the front. Tokens that fill all of it leave no
// terminating NUL, so readers must go by the field's size.
void setMessageTokens(HyvSessionBlock* session, int32_t code, const char* const* tokens,
                      size_t count) {
  if (session == nullptr) return;
  clearMessageTokens(session, code);
  if (count > hyvMaxMessageTokens) count = hyvMaxMessageTokens;
  size_t used = 0;
  const size_t width = sizeof session->messageTokens;
  for (size_t t = 0; t < count && used < width; ++t) {
    // The loop condition has just checked that one byte is free for the separator. An empty or
    // null token still gets its separator, which keeps later tokens in their positions.
    if (t > 0) session->messageTokens[used++] = static_cast<char>(hyvMessageTokenSeparator);
    const char* token = tokens[t] != nullptr ? tokens[t] : "";
    for (size_t i = 0; token[i] != '\0' && used < width; ++i) {
      unsigned char c = static_cast<unsigned char>(token[i]);
      session->messageTokens[used++] = c == hyvMessageTokenSeparator ? '?' : token[i];
    }
  }
}

size_t insertTokens(const char* format, const char* const* tokens, size_t count, char* out,
                    size_t size) {
  if (size == 0) return 0;
  size_t used = 0;
  size_t next = 0;
  auto put = [&](char c) {
    // Leaves one byte for the NUL. Characters that do not fit are dropped while the scan goes on.
    if (used + 1 < size) out[used++] = c;
  };
  for (size_t i = 0; format != nullptr && format[i] != '\0'; ++i) {
    if (format[i] == '%' && format[i + 1] == 's') {
      const char* token = next < count && tokens[next] != nullptr ? tokens[next] : "";
      // Advances even when the tokens have run out or the token is null, so each %s uses up one
      // position.
      ++next;
      for (size_t j = 0; token[j] != '\0'; ++j) put(token[j]);
      ++i;
    } else {
      put(format[i]);
    }
  }
  out[used] = '\0';
  return used;
}

// Each range subtracts from its own base: -651 gives record 0 of HYVNET.ERR and -1198 gives 547.
// The two HYVMF.ERR ranges use different bases, so -3001 gives 0 and -30000 gives 999.
bool messageRecordFor(int32_t code, MessageRecordPlace& place) {
  if (code >= -399 && code <= -1) {
    place = {"HYVRES.ERR", -1 - code};
  } else if (code >= -1198 && code <= -651) {
    place = {"HYVNET.ERR", -651 - code};
  } else if (code >= -4998 && code <= -3001) {
    place = {"HYVMF.ERR", -3001 - code};
  } else if (code >= -31999 && code <= -30000) {
    place = {"HYVMF.ERR", -29001 - code};
  } else {
    place = {nullptr, -1};
    return false;
  }
  return true;
}

int32_t refuse(Refusal& refusal, int32_t code, const char* token1, const char* token2,
               const char* token3, const char* token4, const char* token5) {
  const char* given[hyvMaxMessageTokens] = {token1, token2, token3, token4, token5};
  refusal.code = code;
  refusal.count = 0;
  for (size_t i = 0; i < hyvMaxMessageTokens; ++i) {
    std::snprintf(refusal.tokens[i], sizeof refusal.tokens[i], "%s", given[i] ? given[i] : "");
    // The count ends at the last token that is not null, so a null between two tokens is kept as
    // an empty one: "A", null, "C" gives 3.
    if (given[i] != nullptr) refusal.count = i + 1;
  }
  return code;
}

// The pointers lead into refusal itself, so they are valid only while it lives and show later
// changes to it.
RefusalTokens refusalTokens(const Refusal& refusal) {
  RefusalTokens tokens{};
  for (size_t i = 0; i < hyvMaxMessageTokens; ++i) tokens.items[i] = refusal.tokens[i];
  return tokens;
}

// The code is returned even when session is null, as setMessageTokens then just writes nothing.
int32_t leaveRefusal(HyvSessionBlock* session, const Refusal& refusal) {
  RefusalTokens tokens = refusalTokens(refusal);
  setMessageTokens(session, refusal.code, tokens.items, refusal.count);
  return refusal.code;
}
