// Running the real sheet through the installer with the scripted display, and looking at
// controls while it runs.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "installer_support.h"
#include "winui/scripted_display.h"
#include "winui/winuser.h"

namespace hyvtest {

struct ScriptScope {
  winui::ScriptedDisplay display;
  ScriptScope() { winui::setDisplay(&display); }
  ~ScriptScope() { winui::setDisplay(nullptr); }
};

// The active page of the running sheet (the top modal window must be the sheet).
inline HWND activePage() {
  return reinterpret_cast<HWND>(SendMessageA(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
}
inline HWND pageControl(int id) { return GetDlgItem(activePage(), id); }
inline std::string controlText(HWND control) {
  char buffer[512];
  buffer[0] = '\0';
  GetWindowTextA(control, buffer, sizeof(buffer));
  return buffer;
}

// What a sheet run showed, one line each: "done" or "not done" (the request's result), the
// caption, every status text ("status: ...") and message box ("box: CAPTION: TEXT").
inline std::string sheetRunReport(const winui::ScriptedDisplay& display, bool done, const std::string& caption) {
  std::string report = std::string(done ? "done" : "not done") + "\n" + caption + "\n";
  for (const auto& text : display.statusTexts) report += "status: " + text + "\n";
  for (const auto& box : display.messageBoxes) report += "box: " + box.caption + ": " + box.text + "\n";
  return report;
}

// Runs body in a child process as the user nobody (the caller must be root) and hands back
// what body returned. status: 0 when body ran, 77 when nobody cannot read the setup
// library (the caller skips), anything else a failure.
struct AsNobody {
  int status = -1;
  std::string report;
};
inline AsNobody runAsNobody(const std::function<std::string()>& body) {
  AsNobody result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(124);
    if (access(HYV_SETUP_LIBRARY, R_OK) != 0) _exit(77);
    const std::string report = body();
    const ssize_t n = write(pipeFds[1], report.data(), report.size());
    _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 125);
  }
  close(pipeFds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    result.report.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace hyvtest
