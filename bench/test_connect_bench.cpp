// Cost of one connection test's driver-manager calls (allocate, connect, disconnect,
// free) to the SQLite ODBC driver: in this process, and through a freshly spawned
// hyvsetup-connect helper (spawn, exec, loading the driver manager and the driver there,
// the calls over the socket, the helper's end), as used while the installer holds its
// configuration lock across ConfigDSN.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/test_connect_helper.h"
#include "odbc_sandbox.h"

namespace {

constexpr const char* kHelper = HYV_LIB_DIR "/hyvsetup-connect";

SQLRETURN connectOnce(const DriverManagerApi& dm, std::string connection) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
  dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                                     static_cast<SQLSMALLINT>(connection.size()), nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT);
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) dm.SQLDisconnect(dbc);
  dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rc;
}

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
