// hyvsetup-gui: the desktop display of the setup sheet, a process of its own.
//
// The setup library spawns it with one end of a private socket pair as descriptor 3 and
// sends the scenes of its dialog manager; the program draws them with GTK 3 and sends
// back what the user does (display_protocol.h). It takes nothing from its command line,
// writes no file and logs no value; when the socket ends (the library's request is over,
// or its process died) the program exits.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display_protocol.h"
#include "peer.h"
#include "scene_view.h"

using winui::displayprotocol::Kind;
using winui::displayprotocol::Message;

namespace {

constexpr int kPeerFd = 3;

bool isSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

struct Program {
  hyvgui::Peer peer{kPeerFd};
  hyvgui::SceneView* view = nullptr;
};

// A list opens on the dialog manager's word, not inside a toolkit event, and the
// toolkit warns each time that no event triggered its menu: that warning is dropped,
// everything else is written as usual.
GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  for (gsize i = 0; i < count; ++i)
    if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0 &&
        std::strcmp(static_cast<const char*>(fields[i].value), "no trigger event for menu popup") == 0)
      return G_LOG_WRITER_HANDLED;
  return g_log_writer_default(level, fields, count, data);
}

void quit() {
  // Nothing to save: leave at once, without running the toolkit's teardown.
  _exit(0);
}

gboolean onPeer(gint, GIOCondition, gpointer data) {
  auto* program = static_cast<Program*>(data);
  bool alive = program->peer.readable([&](Message& m) {
    switch (m.kind) {
      case Kind::kHost: program->view->setHost(m.window); break;
      case Kind::kRender: program->view->render(m.serial, m.scene); break;
      case Kind::kBeep: program->view->beep(); break;
      default: break;  // the scene already shows modal loops and status results
    }
  });
  if (!alive) quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1 || !isSocket(kPeerFd)) {
    std::fprintf(stderr,
                 "hyvsetup-gui: the desktop display of the HYV setup library; it is started by the library "
                 "and takes no arguments\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  g_log_set_writer_func(writeLog, nullptr, nullptr);
  Program program;
  // GTK is asked for the display only after the socket checks out; the reason for a
  // failure goes back to the library, which reports it to the host.
  if (!gtk_init_check(nullptr, nullptr)) {
    Message hello;
    hello.kind = Kind::kHello;
    hello.ok = false;
    const char* name = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    hello.text = std::string("cannot open the display ") +
                 (name && *name ? std::string("'") + name + "'" : wayland && *wayland ? std::string("'") + wayland + "'"
                                                                                      : "(DISPLAY is not set)");
    program.peer.send(hello);
    return 1;
  }
  // Focus moves as the dialog manager says; a focused entry keeps its caret, not a
  // selection of its whole text.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  hyvgui::SceneView view(
      [&](const winui::InputEvent& e) {
        Message m;
        m.kind = Kind::kInput;
        m.input = e;
        if (!program.peer.send(m)) quit();
      },
      [&](uint32_t serial) {
        Message m;
        m.kind = Kind::kFrameShown;
        m.serial = serial;
        if (!program.peer.send(m)) quit();
      });
  program.view = &view;
  Message hello;
  hello.kind = Kind::kHello;
  if (!program.peer.send(hello)) return 1;
  g_unix_fd_add(kPeerFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onPeer, &program);
  gtk_main();
  return 0;
}
