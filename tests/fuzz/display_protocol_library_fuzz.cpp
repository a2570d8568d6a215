// The library's side of the desktop display protocol: whatever a broken or hostile
// display process sends.
#include "display_protocol_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDisplayProtocolSide(winui::displayprotocol::Side::kLibrary, data, size);
}
