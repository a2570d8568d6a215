// hyvsetup-connect: runs the driver-manager calls of one connection test for the setup
// library (driver/test_connect_helper.h), in a process of its own that holds no lock of
// the installer. Its standard input and output are one socket: first the driver
// manager's library file to load, then one request per call until the library closes the
// socket. It takes no arguments and reads no secret from anywhere but that socket.
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "driver/test_connect_wire.h"
#include "kqutl16/driver_manager.h"

using testconnectwire::Wire;

namespace {

uint64_t handleValue(SQLHANDLE handle) { return reinterpret_cast<uint64_t>(handle); }
SQLHANDLE handleFrom(uint64_t value) { return reinterpret_cast<SQLHANDLE>(value); }

// One request; false when the socket ended or broke.
bool serveOne(Wire& wire, const DriverManagerApi& dm) {
  uint8_t op = wire.getU8();
  if (!wire.ok()) return false;
  switch (op) {
    case testconnectwire::opAllocHandle: {
      SQLSMALLINT type = wire.getI16();
      SQLHANDLE input = handleFrom(wire.getU64());
      if (!wire.ok()) return false;
      SQLHANDLE output = SQL_NULL_HANDLE;
      SQLRETURN rc = dm.SQLAllocHandle(type, input, &output);
      wire.putI16(rc);
      wire.putU64(handleValue(output));
      break;
    }
    case testconnectwire::opSetEnvAttr: {
      SQLHENV env = handleFrom(wire.getU64());
      SQLINTEGER attribute = wire.getI32();
      SQLPOINTER value = reinterpret_cast<SQLPOINTER>(wire.getU64());
      SQLINTEGER length = wire.getI32();
      if (!wire.ok()) return false;
      wire.putI16(dm.SQLSetEnvAttr(env, attribute, value, length));
      break;
    }
    case testconnectwire::opDriverConnect: {
      SQLHDBC dbc = handleFrom(wire.getU64());
      // The completion and the length the caller asked for are read and set aside: no
      // window reaches this process, so a driver may not prompt here, and the text is
      // passed as received (a length beyond it would let the driver manager read on).
      (void)wire.getU16();
      (void)wire.getI16();
      std::string text = wire.getText(testconnectwire::kMaxText);
      if (!wire.ok()) return false;
      SQLRETURN rc = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                         nullptr, SQL_DRIVER_NOPROMPT);
      // The string may hold a password: it is not kept longer than the call.
      std::memset(text.data(), 0, text.size());
      wire.putI16(rc);
      break;
    }
    case testconnectwire::opSetConnectAttr: {
      SQLHDBC dbc = handleFrom(wire.getU64());
      SQLINTEGER attribute = wire.getI32();
      SQLPOINTER value = reinterpret_cast<SQLPOINTER>(wire.getU64());  // integer attributes only
      SQLINTEGER length = wire.getI32();
      if (!wire.ok()) return false;
      wire.putI16(dm.SQLSetConnectAttr ? dm.SQLSetConnectAttr(dbc, attribute, value, length) : SQL_ERROR);
      break;
    }
    case testconnectwire::opDisconnect: {
      SQLHDBC dbc = handleFrom(wire.getU64());
      if (!wire.ok()) return false;
      wire.putI16(dm.SQLDisconnect(dbc));
      break;
    }
    case testconnectwire::opFreeHandle: {
      SQLSMALLINT type = wire.getI16();
      SQLHANDLE handle = handleFrom(wire.getU64());
      if (!wire.ok()) return false;
      wire.putI16(dm.SQLFreeHandle(type, handle));
      break;
    }
    case testconnectwire::opGetDiagRec: {
      SQLSMALLINT type = wire.getI16();
      SQLHANDLE handle = handleFrom(wire.getU64());
      SQLSMALLINT record = wire.getI16();
      SQLSMALLINT messageMax = wire.getI16();
      if (!wire.ok() || messageMax < 0) return false;
      SQLCHAR state[6] = "";
      SQLINTEGER native = 0;
      std::string message(static_cast<size_t>(messageMax) + 1, '\0');
      SQLSMALLINT length = 0;
      SQLRETURN rc = dm.SQLGetDiagRec(type, handle, record, state, &native,
                                      reinterpret_cast<SQLCHAR*>(message.data()), messageMax, &length);
      message.resize(std::strlen(message.c_str()));
      wire.putI16(rc);
      wire.putBytes(state, sizeof(state));
      wire.putI32(native);
      wire.putI16(length);
      wire.putText(message.data(), message.size());
      break;
    }
    default:
      return false;
  }
  return wire.ok();
}

}  // namespace

int main() {
  // No core file: the process may hold a connection string with a password.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  closefrom(3);
  Wire wire(0);
  Wire out(1);
  if (wire.getU32() != testconnectwire::kMagic) return 2;
  std::string managerFile = wire.getText(testconnectwire::kMaxText);
  if (!wire.ok()) return 2;
  driverManagerBindTo(managerFile.c_str());
  const char* error = driverManagerLoadError();
  out.putU8(error ? 0 : 1);
  out.putText(error ? error : "", error ? std::strlen(error) : 0);
  if (!out.ok() || error) return error ? 1 : 2;
  const DriverManagerApi& dm = driverManager();
  // Requests arrive on 0 and answers go to 1: the same socket, so one Wire serves both.
  while (serveOne(wire, dm)) {
  }
  return 0;
}
