#include "input.h"

#include "dialogs.h"
#include "display_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "status_line.h"
#include "window_procs.h"
#include "winui/text_cells.h"

namespace winui {

namespace {

bool reachable(Window* w) {
  if (!w || !w->enabled) return false;
  for (Window* p = w; p; p = findWindow(p->parent))
    if (!p->visible) return false;
  return true;
}

// The controls that take part in focus movement, in tab order: the active page's, then
// the frame's (ordered by their place on the screen), or the dialog's. Caller holds the lock.
std::vector<HWND> scopeControls(HWND modal, HWND activePage) {
  std::vector<HWND> out;
  Window* m = findWindow(modal);
  if (!m) return out;
  if (Window* page = findWindow(activePage)) {
    out.push_back(modal);  // the tab row, first in the Tab order
    for (HWND c : page->children) out.push_back(c);
    std::vector<HWND> frame;
    for (HWND c : m->children) {
      Window* cw = findWindow(c);
      if (cw && cw->kind != WindowKind::kDialog) frame.push_back(c);
    }
    std::stable_sort(frame.begin(), frame.end(), [](HWND a, HWND b) {
      Window* wa = findWindow(a);
      Window* wb = findWindow(b);
      return wa->rect.top != wb->rect.top ? wa->rect.top < wb->rect.top : wa->rect.left < wb->rect.left;
    });
    out.insert(out.end(), frame.begin(), frame.end());
  } else {
    for (HWND c : m->children) out.push_back(c);
  }
  return out;
}

bool focusable(Window* w) {
  if (!reachable(w)) return false;
  switch (w->kind) {
    case WindowKind::kSheet: return w->sheet != nullptr;  // its tab row
    case WindowKind::kStatic:
    case WindowKind::kGroupBox:
    case WindowKind::kDialog: return false;
    default: return (w->style & WS_TABSTOP) != 0;
  }
}

// Moves the focus from control `from` (the focus when null) to the next control that can
// take it in direction +1 or -1. Returns the new focus, or null when there is none.
HWND moveFocusFrom(HWND modal, HWND from, int direction) {
  HWND target = nullptr;
  {
    HWND page = isSheet(modal) ? sheetActivePage(modal) : nullptr;
    ModelLock lock;
    std::vector<HWND> scope = scopeControls(modal, page);
    Window* m = findWindow(modal);
    if (!m || scope.empty()) return nullptr;
    if (!from) from = m->focus;
    int n = static_cast<int>(scope.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
      if (scope[i] == from) at = i;
    for (int k = 1; k <= n; ++k) {
      int i = at < 0 ? (direction > 0 ? k - 1 : n - k) : ((at + direction * k) % n + n) % n;
      if (focusable(findWindow(scope[i]))) {
        target = scope[i];
        break;
      }
    }
  }
  if (target) SetFocus(target);
  return target;
}

HWND moveFocus(HWND modal, int direction) { return moveFocusFrom(modal, nullptr, direction); }

// The top-level window (dialog or frame) that control belongs to. Caller holds the lock.
Window* topLevelOf(Window* w) {
  while (w)
    if (Window* parent = findWindow(w->parent)) w = parent;
    else break;
  return w;
}

void setDropped(HWND combo, bool dropped) {
  {
    ModelLock lock;
    Window* w = findWindow(combo);
    if (!w || w->kind != WindowKind::kComboBox || w->dropped == dropped) return;
    w->dropped = dropped;
    w->typeAhead.clear();
  }
  modelChanged();
}

void clickControl(HWND control, long caret = -1) {
  WindowKind kind;
  {
    ModelLock lock;
    Window* w = findWindow(control);
    if (!reachable(w)) return;
    kind = w->kind;
  }
  switch (kind) {
    case WindowKind::kCheckBox:
    case WindowKind::kRadioButton:
    case WindowKind::kButton:
      SetFocus(control);
      SendMessageA(control, BM_CLICK, 0, 0);
      break;
    case WindowKind::kComboBox: {
      SetFocus(control);
      bool dropped;
      {
        ModelLock lock;
        Window* w = findWindow(control);
        dropped = w && w->dropped;
      }
      setDropped(control, !dropped);
      break;
    }
    case WindowKind::kEdit:
      SetFocus(control);
      if (caret >= 0) {
        ModelLock lock;
        if (Window* w = findWindow(control)) {
          size_t at = std::min(static_cast<size_t>(caret), w->text.size());
          while (at > 0 && at < w->text.size() && (static_cast<unsigned char>(w->text[at]) & 0xC0) == 0x80) --at;
          w->caret = at;
        }
      }
      break;
    default: break;
  }
  modelChanged();
}

// Length of the UTF-8 sequence that starts with byte c (1 for anything malformed).
size_t utf8Length(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

std::string encodeUtf8(int cp) {
  std::string s;
  appendUtf8(&s, static_cast<char32_t>(cp));
  return s;
}

bool isWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

void beep() {
  if (Display* d = displayForWake()) d->beep();
}

bool zeroWidthAt(const std::string& t, size_t pos) { return pos < t.size() && cellWidth(decodeUtf8At(t, pos).codePoint) == 0; }

// The start of the character after the one at pos, with the combining marks that follow
// it: the caret never stands between a letter and its accent.
size_t nextCharacter(const std::string& t, size_t pos) {
  if (pos >= t.size()) return t.size();
  pos += decodeUtf8At(t, pos).length;
  while (zeroWidthAt(t, pos)) pos += decodeUtf8At(t, pos).length;
  return pos;
}

// The start of the character before pos (its combining marks included).
size_t previousCharacter(const std::string& t, size_t pos) {
  auto back = [&](size_t p) {
    --p;
    while (p > 0 && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
    return p;
  };
  if (pos == 0) return 0;
  pos = back(pos);
  while (pos > 0 && zeroWidthAt(t, pos)) pos = back(pos);
  return pos;
}

// What an edit key does to the text and the caret of a box. The keys of the terminal
// world: Ctrl-A / Home start, Ctrl-E / End end, Ctrl-K cut to the end, Ctrl-U cut to the
// start, Ctrl-W the word before the caret, Alt-B / Alt-F and Ctrl-Left / Ctrl-Right move
// by words. Returns true when the text changed. Caller holds the lock.
enum class EditOutcome { kNothing, kMoved, kChanged, kRefused, kTooLong };
EditOutcome applyEditKey(Window* w, int key, unsigned modifiers, const std::string& typed, bool paste) {
  std::string& t = w->text;
  size_t& caret = w->caret;
  if (caret > t.size()) caret = t.size();
  const bool readOnly = (w->style & ES_READONLY) != 0;
  const bool ctrl = modifiers & kModCtrl, alt = modifiers & kModAlt;
  auto wordLeft = [&](size_t pos) {
    while (pos > 0 && !isWordByte(static_cast<unsigned char>(t[pos - 1]))) --pos;
    while (pos > 0 && isWordByte(static_cast<unsigned char>(t[pos - 1]))) --pos;
    return pos;
  };
  auto wordRight = [&](size_t pos) {
    while (pos < t.size() && !isWordByte(static_cast<unsigned char>(t[pos]))) ++pos;
    while (pos < t.size() && isWordByte(static_cast<unsigned char>(t[pos]))) ++pos;
    return pos;
  };
  auto erase = [&](size_t from, size_t to) {
    if (readOnly || from >= to) return EditOutcome::kNothing;
    t.erase(from, to - from);
    caret = from;
    return EditOutcome::kChanged;
  };
  const size_t before = caret;
  if (ctrl && !alt) {
    switch (key) {
      case 'a': caret = 0; break;
      case 'e': caret = t.size(); break;
      case 'k': return erase(caret, t.size());
      case 'u': return erase(0, caret);
      case 'w': {
        size_t from = caret;
        while (from > 0 && t[from - 1] == ' ') --from;
        while (from > 0 && t[from - 1] != ' ') --from;
        return erase(from, caret);
      }
      case kKeyLeft: caret = wordLeft(caret); break;
      case kKeyRight: caret = wordRight(caret); break;
      default: return EditOutcome::kNothing;
    }
    return caret != before ? EditOutcome::kMoved : EditOutcome::kNothing;
  }
  if (alt) {
    if (key == 'b') caret = wordLeft(caret);
    else if (key == 'f') caret = wordRight(caret);
    return caret != before ? EditOutcome::kMoved : EditOutcome::kNothing;
  }
  switch (key) {
    case kKeyLeft: caret = previousCharacter(t, caret); break;
    case kKeyRight: caret = nextCharacter(t, caret); break;
    case kKeyHome: caret = 0; break;
    case kKeyEnd: caret = t.size(); break;
    case kKeyBackspace: return erase(previousCharacter(t, caret), caret);
    case kKeyDelete: return erase(caret, nextCharacter(t, caret));
    default: {
      if (typed.empty() || readOnly) return EditOutcome::kNothing;
      std::string text = typed;
      // A paste becomes text as typed keys do: no control character reaches the value
      // (line breaks and tabs become blanks, as do NUL, ESC and the others).
      if (paste)
        for (char& c : text)
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      if (w->style & ES_NUMBER)
        for (char c : text)
          if (c < '0' || c > '9') return EditOutcome::kRefused;
      // The limit counts bytes, as the edit box's text is read back in bytes.
      if (t.size() + text.size() > static_cast<size_t>(w->limit)) return EditOutcome::kTooLong;
      t.insert(caret, text);
      caret += text.size();
      return EditOutcome::kChanged;
    }
  }
  return caret != before ? EditOutcome::kMoved : EditOutcome::kNothing;
}

// Edits the focused edit box; sends EN_CHANGE when its text changed. A refused key or
// paste beeps; a refused paste also says why on the status line.
void editKey(HWND edit, int key, const std::string& typed, unsigned modifiers = 0, bool paste = false) {
  EditOutcome outcome;
  int limit = 0;
  {
    ModelLock lock;
    Window* w = findWindow(edit);
    if (!reachable(w)) return;
    outcome = applyEditKey(w, key, modifiers, typed, paste);
    limit = w->limit;
  }
  modelChanged();
  if (outcome == EditOutcome::kRefused || outcome == EditOutcome::kTooLong) {
    beep();
    if (paste) {
      std::string why = outcome == EditOutcome::kRefused
                            ? "Not pasted: this field takes digits only."
                            : "Not pasted: the text is longer than this field takes (" + std::to_string(limit) +
                                  " bytes).";
      WinuiSetStatusText(edit, why.c_str());
    } else if (outcome == EditOutcome::kTooLong) {
      // Said on the status line, not only by the bell; the dialog may say it better
      // (naming the field) when EN_MAXTEXT reaches it.
      WinuiSetStatusText(edit, ("This field takes at most " + std::to_string(limit) + " characters").c_str());
    }
    if (outcome == EditOutcome::kTooLong) notifyParent(edit, EN_MAXTEXT);
  }
  if (outcome == EditOutcome::kChanged) {
    notifyParent(edit, EN_CHANGE);
  }
}

void comboStep(HWND combo, int step) {
  bool changed = false;
  {
    ModelLock lock;
    Window* w = findWindow(combo);
    if (!reachable(w) || w->items.empty()) return;
    int n = static_cast<int>(w->items.size());
    int next = std::clamp(w->selected + step, 0, n - 1);
    if (w->selected < 0) next = step > 0 ? 0 : n - 1;
    changed = next != w->selected;
    w->selected = next;
  }
  modelChanged();
  if (changed) {
    notifyParent(combo, CBN_SELCHANGE);
  }
}

bool startsWithCi(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Type-ahead in a list: the letters typed in a row choose the first entry they begin;
// a letter that continues no entry starts again, and the same letter again goes on to
// the next entry that begins with it.
void comboTypeAhead(HWND combo, const std::string& typed) {
  bool changed = false;
  {
    ModelLock lock;
    Window* w = findWindow(combo);
    if (!reachable(w) || w->items.empty()) return;
    const int n = static_cast<int>(w->items.size());
    const int from = std::max(0, w->selected);
    auto findFrom = [&](const std::string& prefix, int first) {
      for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (startsWithCi(w->items[i], prefix)) return i;
      }
      return -1;
    };
    // The same letter again steps on among the entries it begins; any other letter
    // extends the prefix when some entry begins with the longer text.
    const std::string longer = w->typeAhead + typed;
    const bool repeated = w->typeAhead == typed;
    int found = w->typeAhead.empty() || repeated ? -1 : findFrom(longer, from);
    if (found >= 0) {
      w->typeAhead = longer;
    } else {
      found = findFrom(typed, from + 1);
      w->typeAhead = typed;
    }
    if (found >= 0) {
      changed = found != w->selected;
      w->selected = found;
    }
  }
  modelChanged();
  if (changed) {
    notifyParent(combo, CBN_SELCHANGE);
  }
}

void pickEntry(HWND combo, const std::string& text) {
  bool changed = false;
  {
    ModelLock lock;
    Window* w = findWindow(combo);
    if (!reachable(w) || w->kind != WindowKind::kComboBox) return;
    for (size_t i = 0; i < w->items.size(); ++i) {
      if (w->items[i] == text) {
        changed = w->selected != static_cast<int>(i);
        w->selected = static_cast<int>(i);
        w->dropped = false;
        break;
      }
    }
  }
  SetFocus(combo);
  modelChanged();
  if (changed) {
    notifyParent(combo, CBN_SELCHANGE);
  }
}

// The accelerator letter of a control text ("&Test" -> 't'), or 0.
int acceleratorOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return c < 0x80 ? std::tolower(c) : 0;
  }
  return 0;
}

}  // namespace

std::string plainLabel(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (++i >= text.size()) break;
    }
    out.push_back(text[i]);
  }
  return out;
}

bool isCancelLabel(const std::string& text) { return plainLabel(text) == "Cancel"; }

void moveFocusOnFrom(HWND control) {
  HWND top = nullptr;
  {
    ModelLock lock;
    Window* t = topLevelOf(findWindow(control));
    if (!t || t->focus != control) return;
    top = t->handle;
  }
  std::vector<HWND> stack = modalStack();
  if (std::find(stack.begin(), stack.end(), top) == stack.end()) return;
  // A button that greys out under the focus (Apply Now once it applied) hands it to the
  // default button, so that Enter goes on doing what it did, not what comes next.
  HWND defaultButton = nullptr;
  {
    int id = IDOK;
    if (!isSheet(top)) {
      LRESULT def = SendMessageA(top, DM_GETDEFID, 0, 0);
      id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
    }
    HWND candidate = id ? GetDlgItem(top, id) : nullptr;
    ModelLock lock;
    Window* c = findWindow(control);
    Window* d = findWindow(candidate);
    if (c && c->kind == WindowKind::kButton && d && d != c && focusable(d)) defaultButton = candidate;
  }
  if (defaultButton) SetFocus(defaultButton);
  else moveFocusFrom(top, control, 1);
}

namespace {

void accelerator(HWND modal, int letter) {
  HWND target = nullptr;
  bool click = false, press = false;
  {
    HWND page = isSheet(modal) ? sheetActivePage(modal) : nullptr;
    ModelLock lock;
    std::vector<HWND> scope = scopeControls(modal, page);
    for (size_t i = 0; i < scope.size() && !target; ++i) {
      Window* w = findWindow(scope[i]);
      if (!w || w->kind == WindowKind::kSheet || !reachable(w) || acceleratorOf(w->text) != letter) continue;
      if (w->kind == WindowKind::kStatic || w->kind == WindowKind::kGroupBox) {
        // A label hands the focus to the next control that can take it.
        for (size_t j = i + 1; j < scope.size(); ++j) {
          Window* next = findWindow(scope[j]);
          if (focusable(next)) {
            target = scope[j];
            break;
          }
        }
      } else if (w->kind == WindowKind::kButton) {
        // A push button is pressed where the focus stays (as a mnemonic does): the
        // typing goes on in the field, and Enter still means the default button.
        target = scope[i];
        press = true;
      } else if (w->kind != WindowKind::kEdit && w->kind != WindowKind::kComboBox) {
        target = scope[i];
        click = true;
      } else {
        target = scope[i];
      }
    }
  }
  if (!target) return;
  if (press) {
    SendMessageA(target, BM_CLICK, 0, 0);
    modelChanged();
  } else if (click) {
    clickControl(target);
  } else {
    SetFocus(target);
  }
}

void pressDefault(HWND modal) {
  HWND dialog = modal;
  int id = IDOK;
  if (!isSheet(modal)) {
    LRESULT def = SendMessageA(modal, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
  }
  HWND button = findReachableControl(dialog, id);
  if (button) clickControl(button);
}

void helpScroll(HWND modal, int key) {
  ModelLock lock;
  Window* w = findWindow(modal);
  if (!w) return;
  for (HWND c : w->children) {
    Window* cw = findWindow(c);
    if (!cw || cw->kind != WindowKind::kStatic || !(cw->style & SS_MULTILINE)) continue;
    long lines = static_cast<long>(std::count(cw->text.begin(), cw->text.end(), '\n')) + 1;
    long page = std::max<long>(1, cw->rect.bottom - cw->rect.top);
    long top = static_cast<long>(cw->caret);
    if (key == kKeyDown) ++top;
    if (key == kKeyUp) --top;
    if (key == kKeyPageDown) top += page;
    if (key == kKeyPageUp) top -= page;
    if (key == kKeyHome) top = 0;
    if (key == kKeyEnd) top = lines - page;
    cw->caret = static_cast<size_t>(std::clamp<long>(top, 0, std::max<long>(0, lines - page)));
  }
}

// The reachable radio button next to radio in direction +1 / -1 within its group (a
// group begins at a control with WS_GROUP), or null at the group's end.
HWND radioNeighbour(HWND modal, HWND radio, int direction) {
  HWND page = isSheet(modal) ? sheetActivePage(modal) : nullptr;
  ModelLock lock;
  std::vector<HWND> scope = scopeControls(modal, page);
  auto at = std::find(scope.begin(), scope.end(), radio);
  if (at == scope.end()) return nullptr;
  for (long i = (at - scope.begin()) + direction; i >= 0 && i < static_cast<long>(scope.size()); i += direction) {
    Window* w = findWindow(scope[i]);
    Window* left = findWindow(scope[i - direction]);
    if (!w || w->kind != WindowKind::kRadioButton) return nullptr;
    // Forwards, a button with WS_GROUP begins another group; backwards, the button just
    // left behind began this one.
    if (direction > 0 && (w->style & WS_GROUP)) return nullptr;
    if (direction < 0 && left && (left->style & WS_GROUP)) return nullptr;
    if (reachable(w)) return scope[i];
  }
  return nullptr;
}

// Esc on a sheet: with edits that no apply has written, ask before they are thrown away.
void escapeSheet(HWND modal) {
  if (sheetHasUnappliedEdits(modal)) {
    char caption[256] = "";
    GetWindowTextA(modal, caption, sizeof caption);
    if (MessageBoxA(modal, "Discard the changes?", caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return;
  }
  cancelModal(modal);
}

// Whether any control in the scope of modal has letter as its accelerator. Caller
// holds the lock.
bool hasAccelerator(const std::vector<HWND>& scope, int letter) {
  for (HWND c : scope) {
    Window* w = findWindow(c);
    if (w && w->kind != WindowKind::kSheet && reachable(w) && acceleratorOf(w->text) == letter) return true;
  }
  return false;
}

void handleKey(HWND modal, const InputEvent& e) {
  HWND focus = GetFocus();
  WindowKind kind = WindowKind::kStatic;
  bool dropped = false;
  SceneWindowKind modalKind = kSceneDialog;
  const int key = e.key;
  const bool alt = e.modifiers & kModAlt, ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift;
  bool altIsAccelerator = false;
  {
    HWND page = isSheet(modal) ? sheetActivePage(modal) : nullptr;
    ModelLock lock;
    if (Window* f = findWindow(focus)) {
      kind = f->kind;
      dropped = f->dropped;
    }
    if (Window* m = findWindow(modal)) modalKind = m->kind == WindowKind::kSheet ? kSceneSheet : m->dialogKind;
    if (alt && key > 0 && key < 0x80) altIsAccelerator = hasAccelerator(scopeControls(modal, page), std::tolower(key));
  }

  // The help viewer pages as a pager does: Space pages on, q (or Esc, Enter) closes.
  if (modalKind == kSceneHelp && !alt && !ctrl) {
    if (key == ' ' || key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown ||
        key == kKeyHome || key == kKeyEnd) {
      helpScroll(modal, key == ' ' ? kKeyPageDown : key);
      modelChanged();
      return;
    }
    if (key == 'q' || key == 'Q') {
      cancelModal(modal);
      return;
    }
  }
  // An open list takes the keys: arrows choose, Enter and Space take the entry, Esc
  // closes only the list, Tab closes it and goes on.
  if (kind == WindowKind::kComboBox && dropped) {
    switch (key) {
      case kKeyUp: comboStep(focus, -1); return;
      case kKeyDown:
        if (alt) setDropped(focus, false);
        else comboStep(focus, 1);
        return;
      case kKeyPageUp: comboStep(focus, -10); return;
      case kKeyPageDown: comboStep(focus, 10); return;
      case kKeyEnter:
      case kKeyEscape:
      case kKeyF4: setDropped(focus, false); return;
      case ' ':
        if (!alt && !ctrl) {
          setDropped(focus, false);
          return;
        }
        break;
      case kKeyTab:
        setDropped(focus, false);
        moveFocus(modal, shift ? -1 : 1);
        return;
      default:
        if (key > ' ' && key < 0x110000 && !alt && !ctrl) {
          comboTypeAhead(focus, encodeUtf8(key));
          return;
        }
        setDropped(focus, false);
        break;
    }
  }
  if (isSheet(modal)) {
    int pages = sheetPageCount(modal), current = sheetCurrentIndex(modal);
    if (ctrl && (key == kKeyPageDown || key == kKeyPageUp)) {
      sheetSelectPage(modal, ((current + (key == kKeyPageDown ? 1 : -1)) % pages + pages) % pages);
      return;
    }
    // F6 / Shift-F6 as well: tabbed terminals take Ctrl-PgUp / Ctrl-PgDn for themselves.
    if (key == kKeyF6 && !alt && !ctrl) {
      sheetSelectPage(modal, ((current + (shift ? -1 : 1)) % pages + pages) % pages);
      return;
    }
    if (alt && key >= '1' && key <= '9' && key - '1' < pages) {
      sheetSelectPage(modal, key - '1');
      return;
    }
  }
  // A message box has no field to type into: Y and N answer it as Alt+Y and Alt+N do.
  if (modalKind == kSceneMessageBox && !alt && !ctrl && key < 0x80 && std::isalpha(key)) {
    accelerator(modal, std::tolower(key));
    return;
  }
  if (alt && key > 0 && key < 0x80 && (altIsAccelerator || kind != WindowKind::kEdit)) {
    accelerator(modal, std::tolower(key));
    return;
  }
  // The tab row: Left / Right switch pages (the focus stays on the row), Up / Down move
  // on like Tab.
  if (focus == modal && isSheet(modal) && !alt && !ctrl && (key == kKeyLeft || key == kKeyRight)) {
    int pages = sheetPageCount(modal), current = sheetCurrentIndex(modal);
    if (sheetSelectPage(modal, ((current + (key == kKeyLeft ? -1 : 1)) % pages + pages) % pages)) SetFocus(modal);
    return;
  }
  switch (key) {
    case kKeyTab: moveFocus(modal, shift ? -1 : 1); return;
    case kKeyF1:
      if (isSheet(modal)) SendMessageA(modal, WM_COMMAND, MAKEWPARAM(IDHELP_SHEET, BN_CLICKED), 0);
      else if (HWND help = findReachableControl(modal, 9)) clickControl(help);
      return;
    case kKeyEscape:
      if (isSheet(modal)) escapeSheet(modal);
      else cancelModal(modal);
      return;
    case kKeyEnter:
      if (kind == WindowKind::kButton) {
        clickControl(focus);
        return;
      }
      pressDefault(modal);
      return;
    default: break;
  }
  switch (kind) {
    case WindowKind::kEdit:
      if (key == kKeyUp) moveFocus(modal, -1);
      else if (key == kKeyDown) moveFocus(modal, 1);
      else if (key > 0 && key < 0x110000 && !ctrl && !alt) editKey(focus, key, encodeUtf8(key));
      else editKey(focus, key, "", e.modifiers);
      return;
    case WindowKind::kComboBox:
      // A closed list never changes under Up / Down: they move between fields, as in a
      // form; Left / Right step the choice, letters choose, the open list chooses too.
      if ((key == kKeyDown && alt) || key == kKeyF4) setDropped(focus, true);
      else if (key == kKeyUp) moveFocus(modal, -1);
      else if (key == kKeyDown) moveFocus(modal, 1);
      else if (key == kKeyLeft) comboStep(focus, -1);
      else if (key == kKeyRight) comboStep(focus, 1);
      else if (key == ' ') clickControl(focus);
      else if (key > ' ' && key < 0x110000 && !ctrl && !alt) comboTypeAhead(focus, encodeUtf8(key));
      return;
    case WindowKind::kRadioButton:
      // Up / Down move between fields; Left / Right choose the neighbouring button.
      if (key == kKeyUp || key == kKeyDown) {
        moveFocus(modal, key == kKeyUp ? -1 : 1);
      } else if (key == kKeyLeft || key == kKeyRight) {
        if (HWND next = radioNeighbour(modal, focus, key == kKeyLeft ? -1 : 1)) clickControl(next);
      } else if (key == ' ') {
        clickControl(focus);
      }
      return;
    case WindowKind::kButton:
    case WindowKind::kCheckBox:
      if (key == ' ') clickControl(focus);
      else if (key == kKeyUp || key == kKeyLeft) moveFocus(modal, -1);
      else if (key == kKeyDown || key == kKeyRight) moveFocus(modal, 1);
      return;
    default:
      if (key == kKeyUp || key == kKeyLeft) moveFocus(modal, -1);
      else if (key == kKeyDown || key == kKeyRight) moveFocus(modal, 1);
      return;
  }
}

// The deepest reachable control at screen cell (x, y) of the modal window (a page's
// control only where the page shows).
HWND controlAt(HWND modal, int x, int y) {
  HWND page = isSheet(modal) ? sheetActivePage(modal) : nullptr;
  RECT area{};
  bool above = false, below = false;
  if (page) sheetPageView(modal, &area, &above, &below);
  const bool inPageArea = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
  ModelLock lock;
  HWND hit = nullptr;
  for (HWND c : scopeControls(modal, page)) {
    Window* w = findWindow(c);
    if (!reachable(w) || w->kind == WindowKind::kGroupBox || w->kind == WindowKind::kSheet) continue;
    if (page && w->parent == page && !inPageArea) continue;
    RECT r = screenRect(w);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) hit = c;
  }
  return hit;
}

}  // namespace

HWND findReachableControl(HWND modal, int id) {
  HWND control = nullptr;
  if (isSheet(modal)) {
    if (HWND page = sheetActivePage(modal)) control = GetDlgItem(page, id);
  }
  if (!control) control = GetDlgItem(modal, id);
  return control;
}

void cancelModal(HWND modal) {
  if (isSheet(modal)) {
    SendMessageA(modal, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  // A dialog whose Cancel button has an id of its own: Esc presses that button.
  if (!GetDlgItem(modal, IDCANCEL)) {
    HWND cancel = nullptr;
    {
      ModelLock lock;
      if (Window* m = findWindow(modal))
        for (HWND c : m->children)
          if (Window* w = findWindow(c); w && w->kind == WindowKind::kButton && reachable(w) && isCancelLabel(w->text))
            cancel = c;
    }
    if (cancel) {
      clickControl(cancel);
      return;
    }
  }
  SendMessageA(modal, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(modal, IDCANCEL)));
}

void processEvent(HWND modal, const InputEvent& e) {
  // A result on the status line stays until the user's next action.
  switch (e.type) {
    case InputEvent::kResize:
    case InputEvent::kInvoke:
    case InputEvent::kRedraw: break;
    default: clearStatusResult(modal); break;
  }
  switch (e.type) {
    case InputEvent::kKey: handleKey(modal, e); break;
    case InputEvent::kMouse: {
      // A click outside an open list closes it and does nothing else.
      if (HWND f = GetFocus()) {
        bool dropped = false;
        {
          ModelLock lock;
          Window* w = findWindow(f);
          dropped = w && w->kind == WindowKind::kComboBox && w->dropped;
        }
        if (dropped && controlAt(modal, e.x, e.y) != f) {
          setDropped(f, false);
          break;
        }
      }
      // The tab row of a sheet selects pages; elsewhere the control under the cell.
      if (isSheet(modal)) {
        RECT r;
        GetWindowRect(modal, &r);
        if (e.y == r.top + 1) {
          int index = sheetTabAt(modal, e.x);
          if (index >= 0) sheetSelectPage(modal, index);
          break;
        }
      }
      if (HWND c = controlAt(modal, e.x, e.y)) clickControl(c, e.caret);
      break;
    }
    case InputEvent::kResize: {
      std::vector<HWND> stack = modalStack();
      for (HWND w : stack) {
        if (isSheet(w)) sheetLayout(w);
        layoutMessageBox(w);
        centreOnScreen(w);
      }
      modelChanged();
      break;
    }
    case InputEvent::kClick:
      if (HWND c = findReachableControl(modal, e.controlId)) clickControl(c);
      break;
    case InputEvent::kTypeText:
    case InputEvent::kReplaceText: {
      HWND c = findReachableControl(modal, e.controlId);
      if (!c) break;
      size_t length = 0;
      {
        ModelLock lock;
        Window* w = findWindow(c);
        if (!reachable(w) || w->kind != WindowKind::kEdit) break;
        length = w->text.size();
      }
      SetFocus(c);
      if (e.type == InputEvent::kReplaceText) {
        // As a person clears a box: to the end, then backspace over everything.
        editKey(c, kKeyEnd, "");
        for (size_t i = 0; i < length && GetWindowTextLengthA(c) > 0; ++i) editKey(c, kKeyBackspace, "");
      }
      // Typed character by character, as a person types.
      for (size_t i = 0; i < e.text.size();) {
        size_t n = std::min(utf8Length(static_cast<unsigned char>(e.text[i])), e.text.size() - i);
        editKey(c, kKeyNone, e.text.substr(i, n));
        i += n;
      }
      break;
    }
    case InputEvent::kPaste:
      if (HWND f = GetFocus()) {
        bool edit;
        {
          ModelLock lock;
          Window* w = findWindow(f);
          edit = w && w->kind == WindowKind::kEdit;
        }
        if (edit) editKey(f, kKeyNone, e.text, 0, true);
        else beep();
      }
      break;
    case InputEvent::kPickEntry:
      if (HWND c = findReachableControl(modal, e.controlId)) pickEntry(c, e.text);
      break;
    case InputEvent::kSelectPage:
      if (isSheet(modal)) sheetSelectPage(modal, e.page);
      break;
    case InputEvent::kInvoke:
      if (e.invoke) e.invoke();
      break;
    case InputEvent::kRedraw: break;
  }
}

}  // namespace winui
