// The desktop display as seen from the dialog manager: a Display that draws in a
// program of its own (hyvsetup-gui, beside libwinui.so), spawned for one request.
//
// The program gets one end of a private socket pair as descriptor 3 and nothing else:
// no argument but its name, the process's environment as it is (it needs DISPLAY or
// WAYLAND_DISPLAY, and adds nothing). Standard input is /dev/null; every other descriptor
// above 3 is closed in the child (also those a host left open across exec).
// When this object goes, the socket closes and the program exits (end of file); one that
// does not is killed after a bounded wait. Writes never raise SIGPIPE.
//
// A peer that ends, breaks the protocol or stops reading makes nextEvent() return false
// (the modal loops then cancel their windows) and lostReason() say why.
//
// Threads: as Display; wake() from any thread. Owned by the request that started it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display_protocol.h"
#include "winui/display.h"

namespace winui {

class ProcessDisplay : public Display {
 public:
  // Starts program and waits (bounded) for it to say it can draw. Null with *reason set
  // when it cannot be started or cannot open its display. hostWindow: the X window the
  // sheet stays above (0: none).
  static std::unique_ptr<ProcessDisplay> start(const std::string& program, uint64_t hostWindow,
                                               std::string* reason);
  ~ProcessDisplay() override;

  void size(int* width, int* height) override;
  void render(const Scene& scene) override;
  bool nextEvent(const ModalInfo& active, InputEvent* event) override;
  void modalStarted(const ModalInfo& info) override;
  void modalEnded(const ModalInfo& info, INT_PTR result) override;
  void statusShown(HWND window, const std::string& text) override;
  void beep() override;
  void wake() override;
  bool cancelRequested() override;

  // Why the display went away, or empty while it works.
  const std::string& lostReason() const { return lostReason_; }
  pid_t pid() const { return pid_; }

  // Called with each serial the program reports drawn (benchmarks). Loop thread.
  void setFrameObserver(std::function<void(uint32_t serial)> observer) { frameObserver_ = std::move(observer); }

 private:
  ProcessDisplay(int socket, int wakeFd, pid_t pid, std::string program);
  bool send(const displayprotocol::Message& message);
  // Reads what is there (waiting up to timeoutMs, -1: until something comes) into the
  // frame reader. False when the peer is gone or broke the protocol.
  bool receive(int timeoutMs);
  bool takeMessage(displayprotocol::Message* message);
  void lose(const std::string& why);
  std::string exitDescription();

  int socket_;
  int wakeFd_;
  pid_t pid_;
  std::string program_;
  displayprotocol::FrameReader reader_;
  std::string lostReason_;
  uint32_t serial_ = 0;
  std::function<void(uint32_t)> frameObserver_;
};

// The display program beside this library, or empty when it is not there.
std::string displayProgramPath();

}  // namespace winui
