/*
 * Builds a script in two queues, user actions and answers, and plays it back one event per
 * nextEvent call. Message boxes and help viewers never take from the action queue, so actions
 * queued behind one wait for the window underneath. modalStarted must run before nextEvent for the
 * same box, since the answer is written into the record it adds.
 */
#include "winui/scripted_display.h"

namespace winui {

namespace {
InputEvent make(InputEvent::Type type) {
  InputEvent e;
  e.type = type;
  return e;
}
}  // namespace

ScriptedDisplay& ScriptedDisplay::click(int controlId) {
  InputEvent e = make(InputEvent::kClick);
  e.controlId = controlId;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::type(int controlId, const std::string& text) {
  InputEvent e = make(InputEvent::kTypeText);
  e.controlId = controlId;
  e.text = text;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::replace(int controlId, const std::string& text) {
  InputEvent e = make(InputEvent::kReplaceText);
  e.controlId = controlId;
  e.text = text;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::pick(int controlId, const std::string& entry) {
  InputEvent e = make(InputEvent::kPickEntry);
  e.controlId = controlId;
  e.text = entry;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::page(int index) {
  InputEvent e = make(InputEvent::kSelectPage);
  e.page = index;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::key(int keyCode, unsigned modifiers) {
  InputEvent e = make(InputEvent::kKey);
  e.key = keyCode;
  e.modifiers = modifiers;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::paste(const std::string& text) {
  InputEvent e = make(InputEvent::kPaste);
  e.text = text;
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::mouse(int x, int y, long caret) {
  InputEvent e = make(InputEvent::kMouse);
  e.x = x;
  e.y = y;
  e.caret = caret;
  actions_.push_back(e);
  return *this;
}

// fn runs only when the loop handles the event, so whatever it captures by reference must live
// until then.
ScriptedDisplay& ScriptedDisplay::then(std::function<void()> fn) {
  InputEvent e = make(InputEvent::kInvoke);
  e.invoke = std::move(fn);
  actions_.push_back(e);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::answer(int buttonId) {
  answers_.push_back(buttonId);
  return *this;
}

ScriptedDisplay& ScriptedDisplay::answerKey(int key) {
  // Keys share the queue with button ids and are told apart by sign: key 27 is stored as -27 and
  // turned back in nextEvent. Key codes must therefore be above 0.
  answers_.push_back(-key);
  return *this;
}

void ScriptedDisplay::render(const Scene& scene) {
  ++renders;
  lastScene = scene;
}

void ScriptedDisplay::modalStarted(const ModalInfo& info) {
  modalsStarted.push_back(info);
  if (info.kind == kSceneMessageBox) {
    MessageBoxSeen seen;
    seen.text = info.text;
    seen.caption = info.caption;
    seen.style = info.style;
    messageBoxes.push_back(seen);
  } else if (info.kind == kSceneHelp) {
    helps.push_back(HelpSeen{info.helpFile, info.helpContext, info.helpFound, info.caption});
  }
}

bool ScriptedDisplay::nextEvent(const ModalInfo& active, InputEvent* event) {
  // A key queued as an answer is pressed in the message box or help viewer.
  if ((active.kind == kSceneMessageBox || active.kind == kSceneHelp) && !answers_.empty() && answers_.front() < 0) {
    *event = make(InputEvent::kKey);
    // A key does not fill in the answer of the recorded box; only a button chosen below does.
    event->key = -answers_.front();
    answers_.pop_front();
    return true;
  }
  if (active.kind == kSceneMessageBox) {
    int answer;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    } else {
      ++unanswered;
      // The first button of the style: OK, Yes or Retry.
      UINT type = active.style & MB_TYPEMASK;
      answer = type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : type == MB_RETRYCANCEL ? IDRETRY : IDOK;
    }
    // The box started last is taken to be the active one.
    if (!messageBoxes.empty()) messageBoxes.back().answer = answer;
    *event = make(InputEvent::kClick);
    event->controlId = answer;
    return true;
  }
  if (active.kind == kSceneHelp) {
    *event = make(InputEvent::kClick);
    // A button id at the front of the answers is left there for the next message box.
    event->controlId = IDOK;
    return true;
  }
  if (actions_.empty()) return false;
  *event = std::move(actions_.front());
  actions_.pop_front();
  return true;
}

}  // namespace winui
