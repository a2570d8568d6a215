// Latency of the terminal display on a real profile, measured over a pseudo-terminal:
// `hyvsetup edit target` with odbc.ini holding 1,000 data sources of 33 entries each,
// the time from a key press to the terminal receiving the updated screen (a typed
// character; a page switch there and back). The sheet's opening, the first visit of
// each page and OK are timed as processes by bench/compare_processes.py. Runs the
// hyvsetup beside this program (../bin/hyvsetup).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using hyvbench::besideThisProgram;

void fillProfile(int count) {
  std::ofstream ini(hyvbench::sandboxDir() + "/odbc.ini", std::ios::trunc);
  for (int i = 0; i < count; ++i) {
    ini << "[" << (i == count / 2 ? std::string("target") : "other" + std::to_string(i)) << "]\nDriver=HYV ODBC Driver\n";
    for (int k = 0; k < 32; ++k) ini << "Key" << k << "=value" << k << "\n";
    ini << "\n";
  }
}

struct Sheet {
  pid_t pid = -1;
  int master = -1;
  std::string output;

  bool start() {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      setenv("TERM", "xterm", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      std::string tool = besideThisProgram("hyvsetup");
      execl(tool.c_str(), tool.c_str(), "edit", "target", static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  // Reads until `done(output)` holds or 5 s pass.
  template <typename Done>
  bool readUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[65536];
    while (!done(output)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  bool waitForSheet() {
    return readUntil([](const std::string& out) {
      size_t help = out.find("Help");
      return help != std::string::npos && out.find("\xE2\x94\x98", help) != std::string::npos;  // ┘ after it
    });
  }

  bool press(const std::string& bytes, const std::string& expected) {
    output.clear();
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    return readUntil([&](const std::string& out) { return out.find(expected) != std::string::npos; });
  }

  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    pid = -1;
    master = -1;
    output.clear();
  }
};

void BM_KeyToScreen_TypeCharacter(benchmark::State& state) {
  Sheet demo;
  if (!demo.start() || !demo.waitForSheet()) {
    state.SkipWithError("the sheet did not show");
    demo.stop();
    return;
  }
  for (auto _ : state) {
    if (!demo.press("x", "x")) {
      state.SkipWithError("no echo");
      break;
    }
    state.PauseTiming();
    demo.press("\x7f", " ");  // backspace, so that the field never reaches its limit
    state.ResumeTiming();
  }
  demo.stop();
}
BENCHMARK(BM_KeyToScreen_TypeCharacter)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KeyToScreen_SwitchPage(benchmark::State& state) {
  Sheet demo;
  if (!demo.start() || !demo.waitForSheet()) {
    state.SkipWithError("the sheet did not show");
    demo.stop();
    return;
  }
  for (auto _ : state) {
    // Ctrl-PgDn to the next page, Ctrl-PgUp back: two full redraws of the page area.
    if (!demo.press("\x1b[6;5~", "ogon ID:") || !demo.press("\x1b[5;5~", "Data source ")) {
      state.SkipWithError("the page did not change");
      break;
    }
  }
  demo.stop();
}
BENCHMARK(BM_KeyToScreen_SwitchPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  fillProfile(1000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
