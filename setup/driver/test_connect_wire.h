// The wire between the connection test and its helper process (hyvsetup-connect).
//
// Under an installer that holds its configuration lock across ConfigDSN (unixODBC
// 2.3.13+), a driver that reads the profile while it connects would deadlock the request,
// so the test's driver-manager calls run in a freshly spawned helper instead. The two ends
// share one socket (a local stream pair, so that a write to an ended helper fails instead
// of raising SIGPIPE). Each driver-manager call is one request and one answer, in the
// binary layout of this header (native byte order: both ends run on the same machine).
// Handles travel as the helper's own values and are never dereferenced by the caller.
// The connection string travels only on this socket, never on a command line.
//
// A Wire belongs to one thread; it does not own its descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace testconnectwire {

constexpr uint32_t kMagic = 0x48595643;  // "HYVC": the first word of a session

// Requests, after the opening: the caller sends kMagic and the driver manager's library
// file; the helper answers with a flag (1: loaded) and, when not loaded, the reason.
enum Op : uint8_t {
  opAllocHandle = 1,   // i16 type, u64 input -> i16 rc, u64 output
  opSetEnvAttr = 2,    // u64 env, i32 attribute, u64 value, i32 length -> i16 rc
  opDriverConnect = 3, // u64 dbc, u16 completion, i16 length, text -> i16 rc
  opDisconnect = 4,    // u64 dbc -> i16 rc
  opFreeHandle = 5,    // i16 type, u64 handle -> i16 rc
  opGetDiagRec = 6,    // i16 type, u64 handle, i16 record, i16 messageMax
                       //   -> i16 rc, 6 bytes state, i32 native, i16 length, text
  opSetConnectAttr = 7,  // u64 dbc, i32 attribute, u64 value, i32 length -> i16 rc
};

// Reads and writes whole values on a descriptor; after the first failure every further
// call fails too (ok() is false), so a sequence of calls can be checked once at its end.
class Wire {
 public:
  explicit Wire(int fd) : fd_(fd) {}

  bool ok() const { return ok_; }

  void putBytes(const void* data, size_t size);
  void putU8(uint8_t v) { putBytes(&v, sizeof(v)); }
  void putI16(int16_t v) { putBytes(&v, sizeof(v)); }
  void putU16(uint16_t v) { putBytes(&v, sizeof(v)); }
  void putI32(int32_t v) { putBytes(&v, sizeof(v)); }
  void putU32(uint32_t v) { putBytes(&v, sizeof(v)); }
  void putU64(uint64_t v) { putBytes(&v, sizeof(v)); }
  // A text of any bytes: u32 length, then the bytes.
  void putText(const char* data, size_t size);

  void getBytes(void* data, size_t size);
  uint8_t getU8() { return get<uint8_t>(); }
  int16_t getI16() { return get<int16_t>(); }
  uint16_t getU16() { return get<uint16_t>(); }
  int32_t getI32() { return get<int32_t>(); }
  uint32_t getU32() { return get<uint32_t>(); }
  uint64_t getU64() { return get<uint64_t>(); }
  // A text of at most maxSize bytes; a longer one fails the wire.
  std::string getText(size_t maxSize);

 private:
  template <typename T>
  T get() {
    T v{};
    getBytes(&v, sizeof(v));
    return v;
  }
  int fd_;
  bool ok_ = true;
};

// Texts are bounded: a connection string fits the driver manager's 16-bit length, a
// message its 16-bit buffer, a library path PATH_MAX.
constexpr size_t kMaxText = 65536;

}  // namespace testconnectwire
