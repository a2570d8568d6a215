// Cost of a silent add of one data source with all 32 settings through
// SQLConfigDataSource, with odbc.ini holding 10 or 1000 other data sources. The counter
// "installer_share" is the part of the time spent inside the installer's functions
// (measured by timing wrappers around the installer table), the rest is our own code.
//
// Compare with unixODBC's own tool: bench/compare_odbcinst.sh runs both as processes.
#include <benchmark/benchmark.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "kqutl16/installer.h"

namespace {

using Clock = std::chrono::steady_clock;
double installerSeconds = 0;

InstallerApi bound;
InstallerApi timed;

// Runs one installer call and adds its time to installerSeconds.
template <typename F>
auto timedCall(F f) {
  auto start = Clock::now();
  auto r = f();
  installerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

void installTimingTable() {
  bound = installerBound();
  timed = bound;
  timed.SQLValidDSN = [](LPCSTR d) { return timedCall([&] { return bound.SQLValidDSN(d); }); };
  timed.SQLRemoveDSNFromIni = [](LPCSTR d) {
    return timedCall([&] { return bound.SQLRemoveDSNFromIni(d); });
  };
  timed.SQLWriteDSNToIni = [](LPCSTR d, LPCSTR drv) {
    return timedCall([&] { return bound.SQLWriteDSNToIni(d, drv); });
  };
  timed.SQLWritePrivateProfileString = [](LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f) {
    return timedCall([&] { return bound.SQLWritePrivateProfileString(s, k, v, f); });
  };
  timed.SQLGetPrivateProfileString = [](LPCSTR s, LPCSTR k, LPCSTR d, LPSTR o, int n, LPCSTR f) {
    return timedCall([&] { return bound.SQLGetPrivateProfileString(s, k, d, o, n, f); });
  };
  timed.SQLGetConfigMode = [](UWORD* m) { return timedCall([&] { return bound.SQLGetConfigMode(m); }); };
  installerReplace(&timed);
}

// One folder for the whole run: unixODBC caches odbcinst.ini per process and fails every
// later request once the file it cached is gone, so the file stays until the process ends.
const std::string& sandboxDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/hyvbench.XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::ofstream(d + "/odbcinst.ini") << "[HYV ODBC Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                       << "Setup=" HYV_SETUP_LIBRARY "\n";
    setenv("ODBCSYSINI", d.c_str(), 1);
    setenv("ODBCINI", (d + "/odbc.ini").c_str(), 1);
    return d;
  }();
  return dir;
}

// Rewrites odbc.ini with `others` data sources of 32 entries each.
void fillProfile(int others) {
  std::ofstream ini(sandboxDir() + "/odbc.ini", std::ios::trunc);
  for (int i = 0; i < others; ++i) {
    ini << "[other" << i << "]\nDriver=HYV ODBC Driver\n";
    for (int k = 0; k < 32; ++k) ini << "Key" << k << "=value" << k << "\n";
  }
}

const char kAllSettings[] =
    "DSN=bench\0DESC=Benchmark\0SRVR=db1\0LOC=LOC1\0PROT=TCP/IP\0UID=user\0QBS=8\0"
    "CharSubTypeType=SBCS\0CT=SINGLE_BYTE\0CC=DEALLOC\0UBS=32\0MC=10\0TR=0\0GE=1\0GA=PUBLIC\0"
    "IP=localhost\0PORT=5179\0PLU=P\0LLU=L\0MN=IBMRDB\0PCK=DEF00\0COL=VELDRAMONT00\0DD=PERIOD\0"
    "DP=15\0SD=SINGLE_QUOTE\0IL=CURSOR_STABILITY\0RR=DEALLOCATION\0PO=owner\0DS=32\0WH=0\0"
    "ASCT=\0DB=/tmp/x.db\0ACT=REPLACE\0";

void BM_SilentAdd(benchmark::State& state) {
  fillProfile(static_cast<int>(state.range(0)));
  installTimingTable();
  installerSeconds = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    if (!SQLConfigDataSource(nullptr, ODBC_ADD_DSN, "HYV ODBC Driver", kAllSettings)) {
      DWORD code = 0;
      char message[256] = "";
      WORD length = 0;
      SQLInstallerError(1, &code, message, sizeof(message) - 1, &length);  // it may write message[size]
      std::string why = "SQLConfigDataSource failed: " + std::string(message);
      state.SkipWithError(why.c_str());
      break;
    }
  }
  double total = std::chrono::duration<double>(Clock::now() - start).count();
  installerReplace(nullptr);
  state.counters["installer_share"] = total > 0 ? installerSeconds / total : 0;
}
BENCHMARK(BM_SilentAdd)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
