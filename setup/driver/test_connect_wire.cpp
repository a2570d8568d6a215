#include "driver/test_connect_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testconnectwire {

namespace {

// Moves size bytes with step (one send or one read), retrying after signals; false when
// the other end has gone or the descriptor failed.
template <typename Step>
bool transfer(char* at, size_t size, Step step) {
  while (size > 0) {
    ssize_t n = step(at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void Wire::putBytes(const void* data, size_t size) {
  // send with MSG_NOSIGNAL: a helper that ended must not take the host down with SIGPIPE.
  if (ok_)
    ok_ = transfer(const_cast<char*>(static_cast<const char*>(data)), size,
                   [this](char* at, size_t n) { return send(fd_, at, n, MSG_NOSIGNAL); });
}

void Wire::putText(const char* data, size_t size) {
  putU32(static_cast<uint32_t>(size));
  if (size > 0) putBytes(data, size);
}

void Wire::getBytes(void* data, size_t size) {
  if (ok_) ok_ = transfer(static_cast<char*>(data), size, [this](char* at, size_t n) { return read(fd_, at, n); });
}

std::string Wire::getText(size_t maxSize) {
  uint32_t size = getU32();
  if (!ok_ || size > maxSize) {
    ok_ = false;
    return std::string();
  }
  std::string text(size, '\0');
  if (size > 0) getBytes(text.data(), size);
  return ok_ ? text : std::string();
}

}  // namespace testconnectwire
