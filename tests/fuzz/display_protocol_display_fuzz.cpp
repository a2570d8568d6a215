// The display process's side of the desktop display protocol: whatever a broken or
// hostile peer sends as scenes and modal notices, the decoder only accepts or refuses,
// and an accepted message encodes back to the same bytes.
#include <cstdlib>

#include "display_protocol.h"

using namespace winui::displayprotocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FrameReader reader;
  reader.feed(data, size);
  std::string payload;
  while (reader.next(&payload) == 1) {
    Message message;
    if (!decodePayload(Side::kDisplay, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), &message))
      continue;
    if (encode(message).substr(4) != payload) abort();
  }
  return 0;
}
