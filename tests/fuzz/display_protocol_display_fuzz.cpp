// The display process's side of the desktop display protocol: the scenes and modal
// notices a broken or hostile library side may send.
#include "display_protocol_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDisplayProtocolSide(winui::displayprotocol::Side::kDisplay, data, size);
}
