/*
 * Moves protocol messages over the socket: send() writes one encoded frame to its end, and
 * readable() feeds the bytes that arrived to the frame reader and hands on each message completed
 * by them.
 */
#include "peer.h"

#include <sys/socket.h>

#include <cerrno>

namespace hyvgui {

using winui::displayprotocol::Message;

bool Peer::send(const Message& message) {
  const std::string frame = winui::displayprotocol::encode(message);
  size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // The kernel may take only part of a frame; the loop goes on from there.
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool Peer::readable(const std::function<void(Message&)>& handle) {
  char buffer[65536];
  ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (n <= 0) return false;
  reader_.feed(buffer, static_cast<size_t>(n));
  std::string payload;
  int got;
  // One read can complete several frames. 1 is a whole payload, 0 asks for more bytes, and other
  // values end the connection.
  while ((got = reader_.next(&payload)) == 1) {
    Message message;
    if (!winui::displayprotocol::decodePayload(winui::displayprotocol::Side::kDisplay,
                                               reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                                               &message))
      return false;
    handle(message);
  }
  return got == 0;
}

}  // namespace hyvgui
