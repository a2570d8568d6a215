// Time from the command to the drawn sheet: `hyvsetup edit target` over a
// pseudo-terminal, from the program's start to the sheet's last cell on the terminal,
// with odbc.ini holding 10, 1,000 or 5,000 data sources of 33 entries each. The request
// loads the data source through the profile store (one read, one parse) before the
// sheet opens. Runs the hyvsetup beside this program (../bin/hyvsetup).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace {

using hyvbench::sandboxDir;
using hyvbench::besideThisProgram;

void fillProfile(int count) {
  std::ofstream ini(sandboxDir() + "/odbc.ini", std::ios::trunc);
  for (int i = 0; i < count; ++i) {
    ini << "[" << (i == count / 2 ? std::string("target") : "other" + std::to_string(i)) << "]\nDriver=HYV ODBC Driver\n";
    for (int k = 0; k < 32; ++k) ini << "Key" << k << "=value" << k << "\n";
    ini << "\n";
  }
}

// Runs hyvsetup edit target on a new pseudo-terminal until the sheet is drawn.
bool openSheet() {
  int master = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 24;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::string tool = besideThisProgram("hyvsetup");
    execl(tool.c_str(), tool.c_str(), "edit", "target", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  bool drawn = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  while (!drawn && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    size_t help = output.find("Help");
    drawn = help != std::string::npos && output.find("\xE2\x94\x98", help) != std::string::npos;  // ┘ after it
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
  return drawn;
}

void BM_OpenSheet(benchmark::State& state) {
  fillProfile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!openSheet()) {
      state.SkipWithError("the sheet did not show");
      break;
    }
  }
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_OpenSheet)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5)->Repetitions(5)->ComputeStatistics("min", minimum)->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
