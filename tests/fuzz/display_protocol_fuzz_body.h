// The body both desktop display protocol fuzz targets share: whatever a broken or
// hostile peer sends to one side, that side's decoder only accepts or refuses, and an
// accepted message encodes back to the same bytes. Each target names the side it fuzzes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display_protocol.h"

inline int fuzzDisplayProtocolSide(winui::displayprotocol::Side side, const uint8_t* data, size_t size) {
  using namespace winui::displayprotocol;
  FrameReader reader;
  reader.feed(data, size);
  std::string payload;
  while (reader.next(&payload) == 1) {
    Message message;
    if (!decodePayload(side, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), &message)) continue;
    if (encode(message).substr(4) != payload) abort();
  }
  return 0;
}
