// A server that accepts connections and never answers: a listening socket on a loopback
// address of its own, whose backlog completes each handshake while nothing is ever read
// or written. It listens on the PostgreSQL port (a driver's default: the data source's
// TcpPort is not a keyword the PostgreSQL driver reads), on the first free 127.0.18.x.
// Closed when destroyed. One thread.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace hyvtest {

// The PostgreSQL ODBC driver of Debian's odbc-postgresql.
inline constexpr const char* kPostgresOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

class HangingServer {
 public:
  HangingServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(5432);
    for (unsigned last = 2; fd_ >= 0 && last < 250 && !listening_; ++last) {
      host_ = "127.0.18." + std::to_string(last);
      inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
      listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd_, 8) == 0;
    }
  }
  ~HangingServer() {
    if (fd_ >= 0) close(fd_);
  }
  HangingServer(const HangingServer&) = delete;
  HangingServer& operator=(const HangingServer&) = delete;
  bool listening() const { return listening_; }
  const std::string& host() const { return host_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
  std::string host_;
};

}  // namespace hyvtest
