// The headless display of the tests: it plays a queue of user actions into the modal
// loops and answers message boxes from a queue of its own, recording every message box
// and help request it saw.
//
// Actions address controls by id in the window that has the input (in a property sheet:
// the active page first, then the frame), and go through the same input path as the
// terminal's keys: a disabled or hidden control cannot be clicked or typed into. When the
// action queue runs dry while a loop still waits for input, nextEvent reports that no
// input can come, and the loop cancels its window — a test never hangs.
//
// A message box pops the next answer (a button id, or a key to press there); without one
// queued, it is answered with its first button and `unanswered` counts it. A help viewer
// takes the keys queued as answers, else it is closed at once.
//
// Threads: build the script before the loop runs; the loop's thread plays it. wake() may
// be called from any thread.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "winui/display.h"

namespace winui {

class WINUI_API ScriptedDisplay : public Display {
 public:
  ScriptedDisplay() = default;
  ~ScriptedDisplay() override = default;

  // --- The script -----------------------------------------------------------------
  ScriptedDisplay& click(int controlId);
  ScriptedDisplay& type(int controlId, const std::string& text);     // appends at the end
  ScriptedDisplay& replace(int controlId, const std::string& text);  // clears, then types
  ScriptedDisplay& pick(int controlId, const std::string& entry);    // a combo box entry
  ScriptedDisplay& page(int index);                                  // 0-based
  ScriptedDisplay& key(int key, unsigned modifiers = 0);
  ScriptedDisplay& ok() { return click(IDOK); }
  ScriptedDisplay& cancel() { return click(IDCANCEL); }
  ScriptedDisplay& applyNow() { return click(IDAPPLY_NOW); }
  ScriptedDisplay& help() { return click(IDHELP_SHEET); }
  ScriptedDisplay& escape() { return key(kKeyEscape); }
  // Pastes text into the focused control at once, as a terminal's paste does.
  ScriptedDisplay& paste(const std::string& text);
  // Clicks screen cell (x, y), with the byte offset under it for an edit box.
  ScriptedDisplay& mouse(int x, int y, long caret = -1);
  // Runs fn on the loop's thread at this point of the script (to look at the windows).
  ScriptedDisplay& then(std::function<void()> fn);
  // Queues the answer (IDOK, IDCANCEL, ...) for the next message box.
  ScriptedDisplay& answer(int buttonId);
  // Queues a key (no modifiers) to press in the next message box or help viewer instead
  // of an answer: the box then takes the following queued answers or keys as it goes on.
  ScriptedDisplay& answerKey(int key);
  // Presses Esc while the program is busy in a command (the next cancelRequested is
  // true); independent of the action queue.
  ScriptedDisplay& escapeWhileBusy() {
    ++busyEscapes_;
    return *this;
  }

  // --- What was seen --------------------------------------------------------------
  struct MessageBoxSeen {
    std::string text, caption;
    UINT style = 0;
    int answer = 0;
  };
  struct HelpSeen {
    std::string file;
    ULONG_PTR context = 0;
    bool found = false;
    std::string title;
  };
  std::vector<MessageBoxSeen> messageBoxes;
  std::vector<HelpSeen> helps;
  std::vector<ModalInfo> modalsStarted;
  std::vector<std::string> statusTexts;  // every transient status text shown, in order
  int unanswered = 0;
  int beeps = 0;
  int renders = 0;
  int busyChecks = 0;  // cancelRequested calls
  Scene lastScene;
  size_t pendingActions() const { return actions_.size(); }
  size_t pendingAnswers() const { return answers_.size(); }

  // --- Display ----------------------------------------------------------------------
  void size(int* width, int* height) override {
    *width = width_;
    *height = height_;
  }
  void setSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void render(const Scene& scene) override;
  bool nextEvent(const ModalInfo& active, InputEvent* event) override;
  void modalStarted(const ModalInfo& info) override;
  void statusShown(HWND, const std::string& text) override { statusTexts.push_back(text); }
  void wake() override { wakes_.fetch_add(1); }
  void beep() override { ++beeps; }
  bool cancelRequested() override {
    ++busyChecks;
    if (busyEscapes_ == 0) return false;
    --busyEscapes_;
    return true;
  }
  int wakes() const { return wakes_.load(); }

 private:
  std::deque<InputEvent> actions_;
  std::deque<int> answers_;
  std::atomic<int> wakes_{0};
  int busyEscapes_ = 0;
  int width_ = 80, height_ = 24;
};

}  // namespace winui
