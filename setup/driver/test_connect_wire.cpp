#include "driver/test_connect_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testconnectwire {

void Wire::putBytes(const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (ok_ && size > 0) {
    // send with MSG_NOSIGNAL: a helper that ended must not take the host down with SIGPIPE.
    ssize_t n = send(fd_, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      return;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
}

void Wire::putText(const char* data, size_t size) {
  putU32(static_cast<uint32_t>(size));
  if (size > 0) putBytes(data, size);
}

void Wire::getBytes(void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (ok_ && size > 0) {
    ssize_t n = read(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      return;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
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
