#include "tui_display.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "canvas.h"
#include "key_decoder.h"
#include "scene_painter.h"
#include "terminal_guard.h"
#include "terminfo_probe.h"
#include "text_cells.h"

namespace tui {

namespace {

using winui::InputEvent;

// Bracketed paste: the terminal marks a paste so that it arrives as one text.
const std::string kPasteOn = "\x1b[?2004h";
const std::string kPasteOff = "\x1b[?2004l";
constexpr size_t kPasteLimit = 65536;  // more is dropped (no field takes that much)


// Makes loc the calling thread's locale for the scope (see tui_display.h).
class LocaleScope {
 public:
  explicit LocaleScope(locale_t loc) : previous_(loc ? uselocale(loc) : static_cast<locale_t>(nullptr)) {}
  ~LocaleScope() {
    if (previous_) uselocale(previous_);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t previous_;
};

bool terminalSize(int fd, int* width, int* height) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *width = ws.ws_col;
  *height = ws.ws_row;
  return true;
}

bool colourWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return !(noColor && *noColor);
}

class TuiDisplay final : public winui::Display {
 public:
  TuiDisplay(int fd, int wakeRead, int wakeWrite, locale_t loc, bool unicode, std::string term)
      : fd_(fd), wakeRead_(wakeRead), wakeWrite_(wakeWrite), locale_(loc), unicode_(unicode), term_(std::move(term)) {
    int w = 80, h = 24;
    terminalSize(fd_, &w, &h);
    width_.store(w);
    height_.store(h);
    // The kernel sends SIGWINCH only to the terminal's own session. A process without a
    // controlling terminal (started with setsid, or by su without a new terminal) that
    // draws on the terminal of its standard input never gets it, so it asks the size
    // itself: on every wake-up, and at least every kSizePollMs while it waits.
    sizeSignalled_ = tcgetsid(fd_) == getsid(0);
  }
  ~TuiDisplay() override {
    if (active_) leave();
  }

  void size(int* width, int* height) override {
    // Between two dialogs nothing follows the terminal's size: ask it.
    int w, h;
    if (!active_.load() && terminalSize(fd_, &w, &h)) {
      width_.store(w);
      height_.store(h);
    }
    *width = width_.load();
    *height = height_.load();
  }

  void render(const winui::Scene& scene) override {
    if (!active_) return;
    LocaleScope scope(locale_);
    int h, w;
    getmaxyx(stdscr, h, w);
    if (canvas_.width != w || canvas_.height != h) canvas_ = makeCanvas(w, h, unicode_);
    lastPaint_ = paintScene(scene, canvas_, paint_);
    blit();
    // The cursor always rests on the focused control of the window that has the input,
    // also where the terminal cannot hide it.
    curs_set(lastPaint_.cursorVisible ? 1 : 0);
    leaveok(stdscr, FALSE);
    wmove(stdscr, std::clamp(lastPaint_.cursorY, 0, std::max(0, h - 1)), std::clamp(lastPaint_.cursorX, 0, std::max(0, w - 1)));
    wnoutrefresh(stdscr);
    doupdate();
  }

  bool nextEvent(const winui::ModalInfo& active, InputEvent* event) override {
    if (!active_) return false;
    activeKind_ = active.kind;
    bool woken = false;
    int idleReads = 0;
    for (;;) {
      if (guardTakeResumeNeeded()) {
        if (resumeAfterSignal()) return resizeEvent(event);
        woken = true;
      }
      if ((guardTakeResized() || !sizeSignalled_) && sizeChanged()) return resizeEvent(event);
      RawKey key;
      if (readRaw(&key)) {
        idleReads = 0;
        if (handleRaw(key, event)) return true;
        continue;
      }
      if (woken) {
        *event = InputEvent{};
        event->type = InputEvent::kRedraw;
        return true;
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
      int n = poll(fds, 2, sizeSignalled_ ? -1 : kSizePollMs);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (fds[1].revents & POLLIN) {
        char buffer[64];
        while (read(wakeRead_, buffer, sizeof buffer) > 0) {
        }
        woken = true;
      }
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return false;  // the terminal went away
      // Readable, yet curses keeps finding nothing: the terminal is at its end.
      if ((fds[0].revents & POLLIN) && ++idleReads > 1000) return false;
    }
  }

  void modalStarted(const winui::ModalInfo&) override {
    if (++depth_ != 1) return;
    if (!screen_) start();
    else enter();
  }

  void modalEnded(const winui::ModalInfo&, INT_PTR) override {
    if (depth_ > 0 && --depth_ == 0 && active_) leave();
  }

  void beep() override {
    if (!active_) return;
    LocaleScope scope(locale_);
    ::beep();
  }

  // A lone Escape (nothing follows within the escape delay) asks to end the busy
  // command; escape sequences, Alt+keys and other keys are dropped.
  bool cancelRequested() override {
    if (!active_) return false;
    pending_.reset();
    bool cancel = false;
    RawKey key;
    while (readRaw(&key)) {
      if (key.isKeyCode || key.value != 27) continue;
      RawKey next;
      if (!readRaw(&next)) cancel = true;
    }
    return cancel;
  }

  void wake() override {
    char byte = 'w';
    ssize_t n = write(wakeWrite_, &byte, 1);
    (void)n;  // a full pipe wakes the display just as well
  }

 private:
  // The first dialog: curses takes the terminal.
  void start() {
    termios modes{};
    if (tcgetattr(fd_, &modes) != 0) return;
    guardPrepare(fd_, modes, "");
    // Before newterm, so that curses leaves these signals to us.
    guardInstallHandlers(wakeWrite_);
    file_ = fdopen(fd_, "r+");
    if (!file_) {
      guardRemoveHandlers();
      return;
    }
    LocaleScope scope(locale_);
    screen_ = newterm(term_.c_str(), file_, file_);
    if (!screen_) {
      guardRemoveHandlers();
      return;
    }
    cbreak();  // Ctrl-C and Ctrl-Z still send their signals
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    mousemask(BUTTON1_PRESSED, nullptr);
    mouseinterval(0);
    setUpColours();
    setUpKeys();
    int w, h;
    if (terminalSize(fd_, &w, &h)) {
      resizeterm(h, w);
      width_.store(w);
      height_.store(h);
    }
    writeBytes(kPasteOn);
    guardPrepare(fd_, modes, resetBytes());
    active_ = true;
    guardSetActive(true);
  }

  // A later dialog: curses takes the terminal again.
  void enter() {
    guardInstallHandlers(wakeWrite_);
    LocaleScope scope(locale_);
    reset_prog_mode();
    clearok(curscr, TRUE);
    writeBytes(kPasteOn);
    active_ = true;
    guardSetActive(true);
    // The dialog was placed with the size read just before (size() above).
    guardTakeResized();
    sizeChanged();
  }

  void leave() {
    {
      LocaleScope scope(locale_);
      curs_set(1);
      writeBytes(kPasteOff);
      endwin();
    }
    active_ = false;
    guardSetActive(false);
    guardRemoveHandlers();
  }

  // The program goes on after a signal gave the terminal back (Ctrl-Z and fg, or a
  // host's own handler): take it again. True when its size changed meanwhile.
  bool resumeAfterSignal() {
    guardInstallHandlers(wakeWrite_);
    {
      LocaleScope scope(locale_);
      writeBytes(resumeBytes());
      reset_prog_mode();
      clearok(curscr, TRUE);
    }
    guardSetActive(true);
    guardTakeResized();
    return sizeChanged();
  }

  void writeBytes(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  std::string resetBytes() {
    std::string bytes = "\x18";  // CAN: ends an escape sequence cut off by the signal
    bytes += kPasteOff;
    bytes += terminfoString("sgr0");
    bytes += terminfoString("cnorm");
    bytes += terminfoString("rmkx");
    if (has_mouse()) bytes += mouseSequence(false);
    bytes += terminfoString("rmcup");
    return bytes;
  }

  // What curses sent when it took the terminal, for taking it again after a signal gave
  // it back behind curses' back (curses still thinks it has it).
  std::string resumeBytes() {
    std::string bytes = terminfoString("smcup");
    bytes += terminfoString("smkx");
    bytes += kPasteOn;
    if (has_mouse()) bytes += mouseSequence(true);
    return bytes;
  }

  void setUpColours() {
    colours_ = false;
    if (!colourWanted() || !has_colors() || start_color() != OK) return;
    colours_ = true;
    const short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
    const short foreground = background == -1 ? -1 : COLOR_WHITE;
    greyAvailable_ = COLORS >= 16;
    init_pair(kRoleFrame, COLOR_CYAN, background);
    init_pair(kRoleTitle, foreground, background);
    init_pair(kRoleDisabled, greyAvailable_ ? 8 : foreground, background);
    init_pair(kRoleField, foreground, background);
    init_pair(kRoleErrorFrame, COLOR_RED, background);
    init_pair(kRoleWarningFrame, COLOR_YELLOW, background);
    init_pair(kRoleShadow, COLOR_BLACK, COLOR_BLACK);
  }

  // Ctrl-PgUp / Ctrl-PgDn have no fixed key numbers: terminfo's extended names where the
  // terminal's entry has them, else the sequences of the common terminals (xterm and its
  // kin, rxvt). Common sequences of other keys that an entry may lack are added too.
  void setUpKeys() {
    int nextCode = KEY_MAX + 300;
    auto bind = [&](const std::string& sequence, std::vector<int>* codes) {
      if (sequence.empty()) return;
      int code = key_defined(sequence.c_str());
      if (code < 0) return;  // a prefix of other keys' sequences
      if (code == 0) {
        code = nextCode++;
        if (define_key(sequence.c_str(), code) != OK) return;
      }
      codes->push_back(code);
    };
    bind(terminfoString("kNXT5"), &keyCodes_.ctrlPageDown);
    bind(terminfoString("kPRV5"), &keyCodes_.ctrlPageUp);
    bind("\x1b[6;5~", &keyCodes_.ctrlPageDown);
    bind("\x1b[5;5~", &keyCodes_.ctrlPageUp);
    bind("\x1b[6^", &keyCodes_.ctrlPageDown);
    bind("\x1b[5^", &keyCodes_.ctrlPageUp);
    bind(terminfoString("kLFT5"), &keyCodes_.ctrlLeft);
    bind(terminfoString("kRIT5"), &keyCodes_.ctrlRight);
    bind("\x1b[1;5D", &keyCodes_.ctrlLeft);
    bind("\x1b[1;5C", &keyCodes_.ctrlRight);
    bind("\x1bOd", &keyCodes_.ctrlLeft);
    bind("\x1bOc", &keyCodes_.ctrlRight);
    bind(terminfoString("kDN3"), &keyCodes_.altDown);
    bind("\x1b[1;3B", &keyCodes_.altDown);
    std::vector<int> paste;
    bind("\x1b[200~", &paste);
    pasteStart_ = paste.empty() ? -1 : paste.back();
    paste.clear();
    bind("\x1b[201~", &paste);
    pasteEnd_ = paste.empty() ? -1 : paste.back();
    const struct {
      const char* sequence;
      int code;
    } common[] = {
        {"\x1b[1~", KEY_HOME}, {"\x1b[7~", KEY_HOME}, {"\x1bOH", KEY_HOME},  {"\x1b[H", KEY_HOME},
        {"\x1b[4~", KEY_END},  {"\x1b[8~", KEY_END},  {"\x1bOF", KEY_END},   {"\x1b[F", KEY_END},
        {"\x1b[3~", KEY_DC},   {"\x1b[Z", KEY_BTAB},  {"\x1bOP", KEY_F(1)},  {"\x1b[11~", KEY_F(1)},
        {"\x1bOS", KEY_F(4)},  {"\x1b[14~", KEY_F(4)},  {"\x1b[17~", KEY_F(6)},  {"\x1b[17;2~", KEY_F(18)},
        {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE}, {"\x1b[A", KEY_UP},  {"\x1b[B", KEY_DOWN},
        {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},  {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},
        {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
    };
    for (const auto& k : common)
      if (key_defined(k.sequence) == 0) define_key(k.sequence, k.code);
  }

  // One item from curses without waiting (the one put back by an Escape lookahead first).
  bool readRaw(RawKey* key) {
    if (pending_) {
      *key = *pending_;
      pending_.reset();
      return true;
    }
    LocaleScope scope(locale_);
    wint_t ch = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) return false;
    key->isKeyCode = r == KEY_CODE_YES;
    key->value = static_cast<int>(ch);
    return true;
  }

  bool handleRaw(const RawKey& key, InputEvent* event) {
    if (key.isKeyCode && key.value == KEY_RESIZE) return sizeChanged() && resizeEvent(event);
    // A bracketed paste: everything between its start and end marks is one text.
    if (key.isKeyCode && key.value == pasteStart_ && pasteStart_ >= 0) {
      pasting_ = true;
      pasted_.clear();
      return false;
    }
    if (pasting_) {
      if (key.isKeyCode && key.value == pasteEnd_) {
        pasting_ = false;
        if (lastPaint_.tooSmall) return false;
        *event = InputEvent{};
        event->type = InputEvent::kPaste;
        event->text = pasted_;
        pasted_.clear();
        return true;
      }
      if (!key.isKeyCode && pasted_.size() < kPasteLimit) winui::appendUtf8(&pasted_, static_cast<char32_t>(key.value == '\r' ? '\n' : key.value));
      return false;
    }
    if (key.isKeyCode && key.value == KEY_MOUSE) {
      MEVENT m{};
      {
        LocaleScope scope(locale_);
        if (getmouse(&m) != OK) return false;
      }
      if (lastPaint_.tooSmall) return false;
      if (m.bstate & BUTTON1_PRESSED) {
        for (const ListHit& hit : lastPaint_.listHits) {
          if (m.y == hit.y && m.x >= hit.left && m.x < hit.right) {
            *event = InputEvent{};
            event->type = InputEvent::kPickEntry;
            event->controlId = hit.controlId;
            event->text = hit.entry;
            return true;
          }
        }
      }
      if (!decodeMouse(static_cast<unsigned long>(m.bstate), m.x, m.y, event)) return false;
      for (const EditHit& hit : lastPaint_.editHits) {
        const int column = m.x - hit.left;
        if (m.y == hit.y && column >= 0 && column < static_cast<int>(hit.offsets.size()))
          event->caret = static_cast<long>(hit.offsets[column]);
      }
      return true;
    }
    std::optional<RawKey> following;
    if (!key.isKeyCode && key.value == 0x1B) {
      RawKey next;
      if (readRaw(&next)) {
        // A mouse report or a resize is no Alt key: it is handled on its own next.
        if (next.isKeyCode && (next.value == KEY_MOUSE || next.value == KEY_RESIZE)) pending_ = next;
        else following = next;
      }
    }
    bool used = false;
    bool decoded = decodeKey(key, following ? &*following : nullptr, keyCodes_, event, &used);
    if (following && !used) pending_ = following;
    if (!decoded) return false;
    if (event->type == InputEvent::kKey && event->key == 'l' && event->modifiers == winui::kModCtrl) {
      // Ctrl-L: draw the whole screen anew, whatever another program wrote on it.
      LocaleScope scope(locale_);
      clearok(curscr, TRUE);
      *event = InputEvent{};
      event->type = InputEvent::kRedraw;
      return true;
    }
    // While only the notice shows, nothing but Esc acts on the hidden sheet or dialog; a
    // question that cannot be seen takes no answer at all: it waits for a larger screen.
    if (lastPaint_.tooSmall && (activeKind_ == winui::kSceneMessageBox ||
                                !(event->key == winui::kKeyEscape && event->modifiers == 0)))
      return false;
    return true;
  }

  bool sizeChanged() {
    int w, h;
    if (!terminalSize(fd_, &w, &h)) return false;
    if (w == width_.load() && h == height_.load()) {
      int cw, ch;
      getmaxyx(stdscr, ch, cw);
      if (cw == w && ch == h) return false;
    }
    LocaleScope scope(locale_);
    resizeterm(h, w);
    width_.store(w);
    height_.store(h);
    return true;
  }

  bool resizeEvent(InputEvent* event) {
    *event = InputEvent{};
    event->type = InputEvent::kResize;
    event->width = width_.load();
    event->height = height_.load();
    return true;
  }

  // Copies the canvas to curses' screen. A character whose width the C library sees
  // differently from the layout is drawn as a replacement, so nothing shifts.
  void blit() {
    for (int y = 0; y < canvas_.height; ++y) {
      for (int x = 0; x < canvas_.width; ++x) {
        const Cell& cell = cellAt(canvas_, x, y);
        if (cell.continuation) continue;
        wchar_t text[4] = {static_cast<wchar_t>(cell.ch), 0, 0, 0};
        int k = 1;
        for (char32_t m : cell.combining)
          if (m && wcwidth(static_cast<wchar_t>(m)) == 0) text[k++] = static_cast<wchar_t>(m);
        const int expected = cellWidth(cell.ch);
        const int actual = wcwidth(static_cast<wchar_t>(cell.ch));
        if (actual != expected) {
          text[0] = unicode_ ? L'\uFFFD' : L'?';
          text[1] = 0;
        }
        cchar_t cc;
        setcchar(&cc, text, attributesOf(cell.style), pairOf(cell.style), nullptr);
        mvwadd_wch(stdscr, y, x, &cc);
        if (actual != expected && expected == 2 && x + 1 < canvas_.width) {
          wchar_t blank[2] = {L' ', 0};
          setcchar(&cc, blank, attributesOf(cell.style), pairOf(cell.style), nullptr);
          mvwadd_wch(stdscr, y, x + 1, &cc);
        }
      }
    }
  }

  attr_t attributesOf(CellStyle style) const {
    attr_t a = A_NORMAL;
    if (style.attrs & kAttrBold) a |= A_BOLD;
    if (style.attrs & kAttrReverse) a |= A_REVERSE;
    if (style.attrs & kAttrUnderline) a |= A_UNDERLINE;
    // Grey text says "disabled" better than dim where the terminal has it.
    if ((style.attrs & kAttrDim) && !(colours_ && greyAvailable_ && style.role == kRoleDisabled)) a |= A_DIM;
    return a;
  }

  short pairOf(CellStyle style) const {
    if (!colours_ || style.role == kRoleNormal || style.role >= kRoleCount) return 0;
    return static_cast<short>(style.role);
  }

  const int fd_;
  static constexpr int kSizePollMs = 200;
  bool sizeSignalled_ = true;  // a resize arrives as SIGWINCH (see the constructor)
  const int wakeRead_, wakeWrite_;
  const locale_t locale_;
  const bool unicode_;
  const std::string term_;
  std::atomic<int> width_{80}, height_{24};
  winui::SceneWindowKind activeKind_ = winui::kSceneDialog;  // of the loop asking for input

  FILE* file_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::atomic<bool> active_{false};
  int depth_ = 0;
  bool colours_ = false, greyAvailable_ = false;
  KeyCodes keyCodes_;
  std::optional<RawKey> pending_;
  int pasteStart_ = -1, pasteEnd_ = -1;
  bool pasting_ = false;
  std::string pasted_;
  Canvas canvas_;
  PaintState paint_;
  PaintResult lastPaint_;
};

}  // namespace

// The terminal to draw on: the controlling terminal, else (a process started with setsid,
// or by su without a new terminal) the terminal that standard input and output are both
// connected to, opened anew by its name so that the display has a descriptor of its own
// (a duplicate of standard input when the user may not open the device, as after su).
static int openTerminal(std::string* why) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int ttyError = errno;
  struct stat in {}, out {};
  if (!isatty(0) || !isatty(1) || fstat(0, &in) != 0 || fstat(1, &out) != 0 || in.st_rdev != out.st_rdev) {
    *why = std::string("there is no terminal to show the dialog on (/dev/tty: ") + std::strerror(ttyError) +
           "; standard input and output are not one terminal)";
    return -1;
  }
  if (const char* name = ttyname(0)) {
    const int named = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (named >= 0) return named;
  }
  const int flags = fcntl(0, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) {
    const int copy = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) return copy;
  }
  *why = std::string("there is no terminal to show the dialog on (/dev/tty: ") + std::strerror(ttyError) +
         "; the terminal of standard input cannot be opened for reading and writing)";
  return -1;
}

}  // namespace tui

extern "C" winui::Display* hyvtuiCreateDisplay(const char** reason) {
  static std::string why;
  auto fail = [&](std::string text) -> winui::Display* {
    why = std::move(text);
    if (reason) *reason = why.c_str();
    return nullptr;
  };
  std::string problem;
  const int fd = tui::openTerminal(&problem);
  if (fd < 0) return fail(problem);
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    close(fd);
    return fail("the terminal type is not known (TERM is not set)");
  }
  if (!tui::probeTerminal(term, fd, &problem)) {
    close(fd);
    return fail(problem);
  }
  int wakePipe[2];
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(fd);
    return fail(std::string("the terminal display cannot be set up: ") + std::strerror(errno));
  }
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  const char* codeset = loc ? nl_langinfo_l(CODESET, loc) : "";
  const bool unicode = codeset && std::strcmp(codeset, "UTF-8") == 0;
  return new tui::TuiDisplay(fd, wakePipe[0], wakePipe[1], loc, unicode, term);
}
