// One connection test as a fresh process, cold in both ways the library can run it:
//
//   cold_connect direct CONNECTION   loads the driver manager here and connects
//   cold_connect helper CONNECTION   starts a hyvsetup-connect helper (beside the setup
//                                    library) and connects through it
//
// Each run allocates an environment and a connection, connects without prompting,
// disconnects and frees them: what Test Connect does. Exit 0 when the connect succeeded.
// bench/compare_processes.py runs both in interleaved rounds.
#include <cstdio>
#include <cstring>
#include <string>

#include "connect_once.h"
#include "driver/test_connect_helper.h"
#include "kqutl16/driver_manager.h"

namespace {

using hyvbench::connectOnce;

bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "direct") != 0 && std::strcmp(argv[1], "helper") != 0)) {
    std::fputs("usage: cold_connect direct|helper CONNECTION\n", stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "direct") == 0) return succeeded(connectOnce(driverManagerBound(), argv[2])) ? 0 : 1;
  TestConnectHelper helper;
  std::string error;
  if (!helper.start(HYV_LIB_DIR "/hyvsetup-connect", "libodbc.so.2", &error)) {
    std::fprintf(stderr, "cold_connect: %s\n", error.c_str());
    return 1;
  }
  const bool ok = succeeded(connectOnce(helper.table(), argv[2]));
  helper.end();
  return ok ? 0 : 1;
}
