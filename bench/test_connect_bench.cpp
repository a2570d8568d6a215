// Cost of one connection test's driver-manager calls (allocate, connect, disconnect,
// free) to the SQLite ODBC driver, in a running process: in this process (warm: the
// driver manager and the driver stay loaded after the first repetition), and through a
// freshly spawned hyvsetup-connect helper (spawn, exec, loading the driver manager and
// the driver there, the calls over the socket, the helper's end), as used while the
// installer holds its configuration lock across ConfigDSN. The two are not alike; the
// comparison cold against cold (each in a fresh process) is bench/cold_connect, run by
// bench/compare_processes.py.
#include <benchmark/benchmark.h>

#include <string>

#include "connect_once.h"
#include "driver/test_connect_helper.h"
#include "odbc_sandbox.h"

namespace {

using hyvbench::connectOnce;

constexpr const char* kHelper = HYV_LIB_DIR "/hyvsetup-connect";

std::string sampleConnection(const hyvtest::OdbcSandbox& sandbox) {
  return std::string("DRIVER=") + hyvtest::OdbcSandbox::driverName() + ";Database=" + sandbox.sampleDatabase() + ";";
}

void BM_TestConnectInProcess(benchmark::State& state) {
  hyvtest::OdbcSandbox sandbox;
  std::string connection = sampleConnection(sandbox);
  for (auto _ : state) {
    if (connectOnce(driverManagerBound(), connection) != SQL_SUCCESS) state.SkipWithError("connect failed");
  }
}
BENCHMARK(BM_TestConnectInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TestConnectThroughHelper(benchmark::State& state) {
  hyvtest::OdbcSandbox sandbox;
  std::string connection = sampleConnection(sandbox);
  for (auto _ : state) {
    TestConnectHelper helper;
    std::string error;
    if (!helper.start(kHelper, "libodbc.so.2", &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    if (connectOnce(helper.table(), connection) != SQL_SUCCESS) state.SkipWithError("connect failed");
    helper.end();
  }
}
BENCHMARK(BM_TestConnectThroughHelper)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
