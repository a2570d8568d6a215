// Shared pieces of the benchmarks: a private ODBC configuration for the whole run and
// the path of a program beside the benchmark's own.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

namespace hyvbench {

// One folder for the whole run, with an odbcinst.ini that registers the driver (Setup=
// this build's library); ODBCSYSINI and ODBCINI point into it. unixODBC caches
// odbcinst.ini per process and fails every later request once the file it cached is
// gone, so the folder stays until the process ends.
inline const std::string& sandboxDir() {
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

inline std::string besideThisProgram(const char* name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace hyvbench
