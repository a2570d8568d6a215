// The display program's end of the socket to the dialog manager (descriptor 3).
//
// Reads frames as they come (the main loop calls readable() when the socket has data)
// and writes whole messages; a write never raises SIGPIPE. The peer closing the socket,
// or sending anything the protocol does not allow, ends the program: it has nothing to
// show without its dialog manager.
//
// GTK's main thread only.
#pragma once
#include <functional>
#include <string>

#include "display_protocol.h"

namespace hyvgui {

class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Sends one message; false when the peer is gone.
  bool send(const winui::displayprotocol::Message& message);
  // Takes what arrived and hands each message to handle. False when the peer ended or
  // broke the protocol.
  bool readable(const std::function<void(winui::displayprotocol::Message&)>& handle);

 private:
  int fd_;
  winui::displayprotocol::FrameReader reader_;
};

}  // namespace hyvgui
