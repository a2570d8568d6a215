// Cost of one request through SQLConfigDataSource with odbc.ini holding 10, 1,000 or
// 5,000 other data sources of 33 entries each: a silent add with all 32 settings, a
// configure of one setting, a remove. Each runs through the profile store and through
// the installer's entry-by-entry path (what the library does where the installer cannot
// name its file), beside a plain one-rewrite baseline: lock, read, replace the section,
// write a temporary file, flush it, rename it, flush the directory.
//
// Every benchmark reports median, minimum and maximum over its repetitions. These are
// in-process figures (no loading, no page faults of a new process): the comparisons that
// count are made as processes, in interleaved rounds, by bench/compare_processes.py.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <fcntl.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"

namespace {

using hyvbench::sandboxDir;

std::string iniPath() { return sandboxDir() + "/odbc.ini"; }

std::string section(const std::string& name) {
  std::string text = "[" + name + "]\nDriver=HYV ODBC Driver\n";
  for (int k = 0; k < 32; ++k) text += "Key" + std::to_string(k) + "=value" + std::to_string(k) + "\n";
  return text + "\n";
}

// odbc.ini with `others` data sources, the one named "target" among them.
void fillProfile(int others) {
  std::ofstream ini(iniPath(), std::ios::trunc);
  for (int i = 0; i < others; ++i) ini << section(i == others / 2 ? "target" : "other" + std::to_string(i));
  ini.close();
  profileStoreRefreshInstallerCache();
}

const char kAllSettings[] =
    "DSN=bench\0DESC=Benchmark\0SRVR=db1\0LOC=LOC1\0PROT=TCP/IP\0UID=user\0QBS=8\0"
    "CharSubTypeType=SBCS\0CT=SINGLE_BYTE\0CC=DEALLOC\0UBS=32\0MC=10\0TR=0\0GE=1\0GA=PUBLIC\0"
    "IP=localhost\0PORT=5179\0PLU=P\0LLU=L\0MN=IBMRDB\0PCK=DEF00\0COL=VELDRAMONT00\0DD=PERIOD\0"
    "DP=15\0SD=SINGLE_QUOTE\0IL=CURSOR_STABILITY\0RR=DEALLOCATION\0PO=owner\0DS=32\0WH=0\0"
    "ASCT=\0DB=/tmp/x.db\0ACT=REPLACE\0";

BOOL noPath(char* path, BOOL) {
  path[0] = '\0';
  return 0;
}

// The installer's entry-by-entry path: the table without the functions that name the file.
struct Path {
  InstallerApi table = installerBound();
  explicit Path(bool throughInstaller) {
    if (!throughInstaller) return;
    table._odbcinst_UserINI = noPath;
    table._odbcinst_SystemINI = noPath;
    installerReplace(&table);
  }
  ~Path() { installerReplace(nullptr); }
};

bool request(benchmark::State& state, WORD code, const std::string& attributes) {
  if (SQLConfigDataSource(nullptr, code, "HYV ODBC Driver", attributes.c_str())) return true;
  DWORD error = 0;
  char message[512] = "";
  WORD length = 0;
  SQLInstallerError(1, &error, message, sizeof(message) - 1, &length);  // it may write message[size]
  state.SkipWithError(("SQLConfigDataSource failed: " + std::string(message)).c_str());
  return false;
}

// Undoes what a timed request changed, through the store (never timed).
void restore(const char* removeName, bool addTarget) {
  ProfileStoreError error;
  ProfileStore* store = nullptr;
  profileStoreOpen(&store, &error);
  if (removeName) profileStoreRemoveSection(store, removeName);
  if (addTarget) {
    profileStoreSet(store, "target", "Driver", "HYV ODBC Driver");
    for (int k = 0; k < 32; ++k)
      profileStoreSet(store, "target", ("Key" + std::to_string(k)).c_str(), ("value" + std::to_string(k)).c_str());
  }
  profileStoreCommit(store, &error);
  profileStoreClose(store);
}

enum Operation { add, configure, removal };

void runRequest(benchmark::State& state, Operation operation, bool throughInstaller) {
  fillProfile(static_cast<int>(state.range(0)));
  Path path(throughInstaller);
  std::string attributes(kAllSettings, sizeof(kAllSettings));
  int n = 0;
  for (auto _ : state) {
    bool ok = true;
    switch (operation) {
      case add:
        ok = request(state, ODBC_ADD_DSN, attributes);
        break;
      case configure:
        ok = request(state, ODBC_CONFIG_DSN, "DSN=target" + std::string(1, '\0') + "SRVR=v" + std::to_string(++n) +
                                                 std::string(2, '\0'));
        break;
      case removal:
        ok = request(state, ODBC_REMOVE_DSN, "DSN=target" + std::string(2, '\0'));
        break;
    }
    if (!ok) break;
    state.PauseTiming();
    if (operation != configure) {
      installerReplace(nullptr);
      restore(operation == add ? "bench" : nullptr, operation == removal);
      if (throughInstaller) installerReplace(&path.table);
    }
    state.ResumeTiming();
  }
}

// The plain rewrite the store is measured against.
void oneRewrite() {
  std::string ini = iniPath();
  int lock = open((ini + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  flock(lock, LOCK_EX);
  // One read into one buffer, as the store reads (no stream copies).
  int in = open(ini.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  fstat(in, &status);
  std::string text(static_cast<size_t>(status.st_size), '\0');
  for (size_t used = 0; used < text.size();) {
    ssize_t got = read(in, text.data() + used, text.size() - used);
    if (got <= 0) break;
    used += static_cast<size_t>(got);
  }
  close(in);
  size_t start = text.find("[target]\n");
  size_t end = text.find("\n[", start + 1);
  end = end == std::string::npos ? text.size() : end + 1;
  const std::string replacement = section("target");
  iovec parts[3] = {{text.data(), start},
                    {const_cast<char*>(replacement.data()), replacement.size()},
                    {text.data() + end, text.size() - end}};
  std::string temporary = ini + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (writev(fd, parts, 3) < 0) perror("writev");
  fsync(fd);
  close(fd);
  rename(temporary.c_str(), ini.c_str());
  int dir = open(sandboxDir().c_str(), O_RDONLY | O_DIRECTORY);
  fsync(dir);
  close(dir);
  close(lock);
}

void BM_OneRewriteBaseline(benchmark::State& state) {
  fillProfile(static_cast<int>(state.range(0)));
  for (auto _ : state) oneRewrite();
}

void BM_AddStore(benchmark::State& s) { runRequest(s, add, false); }
void BM_AddInstallerPath(benchmark::State& s) { runRequest(s, add, true); }
void BM_ConfigureStore(benchmark::State& s) { runRequest(s, configure, false); }
void BM_ConfigureInstallerPath(benchmark::State& s) { runRequest(s, configure, true); }
void BM_RemoveStore(benchmark::State& s) { runRequest(s, removal, false); }
void BM_RemoveInstallerPath(benchmark::State& s) { runRequest(s, removal, true); }

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void fast(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)
      ->ComputeStatistics("min", minimum)->ComputeStatistics("max", maximum)->ReportAggregatesOnly(true);
}
// The installer path takes seconds per request at 5,000: a few single runs.
void slow(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
      ->ComputeStatistics("min", minimum)->ComputeStatistics("max", maximum)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_OneRewriteBaseline)->Apply(fast);
BENCHMARK(BM_AddStore)->Apply(fast);
BENCHMARK(BM_ConfigureStore)->Apply(fast);
BENCHMARK(BM_RemoveStore)->Apply(fast);
BENCHMARK(BM_AddInstallerPath)->Apply(slow);
BENCHMARK(BM_ConfigureInstallerPath)->Apply(slow);
BENCHMARK(BM_RemoveInstallerPath)->Apply(slow);

}  // namespace

BENCHMARK_MAIN();
