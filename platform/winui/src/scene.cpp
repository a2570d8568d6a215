// The scene: a snapshot of the modal stack for the display to draw.
#include "dialogs.h"
#include "input.h"
#include "status_line.h"
#include "window_model.h"

namespace winui {

namespace {

// Kinds without a case of their own are drawn as static text.
SceneControlKind sceneKind(const Window* w) {
  switch (w->kind) {
    case WindowKind::kGroupBox: return kSceneGroupBox;
    case WindowKind::kEdit: return kSceneEdit;
    case WindowKind::kButton: return kSceneButton;
    case WindowKind::kCheckBox: return kSceneCheckBox;
    case WindowKind::kRadioButton: return kSceneRadioButton;
    case WindowKind::kComboBox: return kSceneComboBox;
    default: return kSceneStatic;
  }
}

// The button type is a number in the low style bits, not a set of flags, so it is masked out and
// compared whole.
bool isPushButton(const Window* w) {
  DWORD type = w->style & BS_TYPEMASK;
  return w->kind == WindowKind::kButton && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// Appends the visible controls of a dialog (not its pages). Enter presses the focused
// push button, so the default-button marker goes to it; with any other control focused
// it stays on the dialog's default button. Caller holds the lock.
void addControls(Window* dialog, HWND focus, SceneWindow* out) {
  Window* focused = findWindow(focus);
  const bool focusIsButton = focused && focused->enabled && isPushButton(focused);
  for (HWND c : dialog->children) {
    Window* w = findWindow(c);
    // Pages are children too, of kind kDialog; buildScene adds the active one with a call of its
    // own.
    if (!w || !w->visible || w->kind == WindowKind::kDialog) continue;
    SceneControl sc;
    sc.handle = c;
    sc.id = w->id;
    sc.kind = sceneKind(w);
    sc.rect = screenRect(w);
    if (holdsSecret(w)) {
      // One '*' per character; the caret counted in those.
      size_t chars = 0, caretChars = 0;
      // UTF-8 continuation bytes (10xxxxxx) are skipped so that each character counts once: "aéb"
      // is 4 bytes, and with the caret at byte 3 the scene gets "***" and caret 2.
      for (size_t i = 0; i < w->text.size(); ++i) {
        if ((static_cast<unsigned char>(w->text[i]) & 0xC0) == 0x80) continue;
        if (i < w->caret) ++caretChars;
        ++chars;
      }
      sc.text.assign(chars, '*');
      sc.caret = caretChars;
    } else {
      // Here the caret stays a byte offset into the text, unlike in the masked case.
      sc.text = w->text;
      sc.caret = w->caret;
    }
    sc.enabled = w->enabled;
    sc.focused = c == focus;
    sc.isDefault = focusIsButton ? c == focus
                                 : w->kind == WindowKind::kButton && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    sc.password = w->kind == WindowKind::kEdit && (w->style & ES_PASSWORD);
    sc.checked = w->check == BST_CHECKED;
    // Style bits are read according to the kind, since static controls and edit boxes each have
    // their own multiline flag.
    sc.multiline = w->kind == WindowKind::kStatic ? (w->style & SS_MULTILINE) != 0 : (w->style & ES_MULTILINE) != 0;
    sc.centered = w->kind == WindowKind::kStatic && (w->style & 0xF) == SS_CENTER;
    sc.rightAligned = w->kind == WindowKind::kStatic && (w->style & 0xF) == SS_RIGHT;
    sc.items = w->items;
    sc.selected = w->selected;
    sc.dropped = w->dropped;
    out->controls.push_back(std::move(sc));
  }
}

}  // namespace

Scene buildScene() {
  Scene scene;
  screenSize(&scene.width, &scene.height);
  for (HWND handle : modalStack()) {
    bool sheet = isSheet(handle);
    HWND page = sheet ? sheetActivePage(handle) : nullptr;
    std::vector<std::string> titles = sheet ? sheetTitlesOf(handle) : std::vector<std::string>{};
    int current = sheet ? sheetCurrentIndex(handle) : -1;
    RECT pageArea{};
    bool moreAbove = false, moreBelow = false;
    if (sheet) sheetPageView(handle, &pageArea, &moreAbove, &moreBelow);
    // The sheet queries above ran before this lock was taken, so the window can have gone since;
    // it is looked up under the lock and skipped if so. The lock is released at the end of each
    // pass.
    ModelLock lock;
    Window* w = findWindow(handle);
    if (!w) continue;
    SceneWindow sw;
    sw.handle = handle;
    sw.kind = sheet ? kSceneSheet : w->dialogKind;
    sw.rect = screenRect(w);
    sw.caption = w->text;
    sw.tabs = titles;
    sw.activeTab = current;
    // The tabs have the focus when the sheet's focus is the sheet itself and not one of its
    // controls.
    sw.tabsFocused = sheet && w->focus == handle;
    sw.messageBoxStyle = w->messageBoxStyle;
    sw.pageArea = pageArea;
    sw.moreAbove = moreAbove;
    sw.moreBelow = moreBelow;
    HWND focus = w->focus;
    if (Window* p = findWindow(page)) addControls(p, focus, &sw);
    // Must run before the sheet's own controls are added: at this point the list holds the page's
    // controls alone.
    for (SceneControl& c : sw.controls) c.onPage = true;
    addControls(w, focus, &sw);
    sw.statusIsResult = !w->statusText.empty();
    sw.status = sw.statusIsResult ? w->statusText : keyHints(w, sheet);
    scene.windows.push_back(std::move(sw));
  }
  return scene;
}

}  // namespace winui
