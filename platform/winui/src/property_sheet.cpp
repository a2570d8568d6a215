// The property-sheet runner: a frame with page tabs, the pages laid into it (each
// created the first time it is shown), and the buttons OK, Cancel, Apply Now and Help.
//
// Notifications follow the platform's protocol: PSN_KILLACTIVE to the page being left
// (a non-zero result keeps it), PSN_SETACTIVE to the page shown; OK = PSN_KILLACTIVE and
// then PSN_APPLY to every created page (PSNRET_INVALID keeps the sheet open on that
// page); Apply Now does the same without closing and is enabled by PSM_CHANGED and
// disabled by PSM_UNCHANGED; Cancel = PSN_RESET to every created page; Help = PSN_HELP.
// Commands of controls that live on the frame (such as a button a page put there) go
// to the active page.
#include <algorithm>
#include <set>

#include "dialogs.h"
#include "display_registry.h"
#include "request_display.h"
#include "handles.h"
#include "input.h"
#include "text_layout.h"
#include "window_procs.h"

namespace winui {

struct SheetState {
  std::vector<PROPSHEETPAGEA> pages;  // copies: their address is the WM_INITDIALOG lParam
  std::vector<std::string> titles;
  std::vector<const DialogTemplate*> templates;
  std::vector<HWND> pageWindows;      // null until created
  int current = -1;
  // The layout for the screen (sheetLayout): frame size, the columns added to the page's
  // width, the button row, and the first page row shown.
  int width = 80, height = 24, extra = 0, buttonRow = 21, scroll = 0;
  // Pages that reported changes (PSM_CHANGED: the user's edits, or values a page was
  // given that the profile does not hold) since the last apply.
  std::set<HWND> changed;
  bool ended = false;
  INT_PTR result = 0;
};

namespace {

constexpr int kFrameWidth = 80, kFrameHeight = 24;
constexpr int kMinFrameHeight = 20, kMaxFrameWidth = 160;
constexpr int kPageX = 2, kPageY = 2, kPageWidth = 76, kPageHeight = 18;
// Rows of the frame besides the page: caption, tabs, the rules, buttons, status, border.
constexpr int kFrameRows = kFrameHeight - kPageHeight;
// A field or frame whose right edge comes this close to the page's right edge takes the
// columns a wider screen adds.
constexpr int kStretchMargin = 4;
constexpr int kButtonRow = 21, kButtonWidth = 12;  // the Test Connect button takes this size too

std::shared_ptr<SheetState> stateOf(HWND frame) {
  ModelLock lock;
  Window* w = findWindow(frame);
  return w && w->kind == WindowKind::kSheet ? w->sheet : nullptr;
}

HFONT sheetFont() { return static_cast<HFONT>(makeHandle(kHandleTagFont, 1, 0)); }

LRESULT notify(HWND frame, HWND page, UINT code, LPARAM lParam = 0) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
  PSHNOTIFY n{};
  n.hdr.hwndFrom = frame;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return GetWindowLongPtrA(page, DWLP_MSGRESULT);
}

// Places page index and its controls for the sheet's layout: the page scrolled by
// s->scroll, its stretchable controls widened by s->extra. Caller holds the lock.
void placePage(const SheetState& s, int index) {
  Window* p = findWindow(s.pageWindows[index]);
  const DialogTemplate* tmpl = s.templates[index];
  if (!p || !tmpl) return;
  const int top = kPageY - (index == s.current ? s.scroll : 0);
  p->rect = RECT{kPageX, top, kPageX + tmpl->width + s.extra, top + tmpl->height};
  for (int i = 0; i < tmpl->controlCount && i < static_cast<int>(p->children.size()); ++i) {
    const ControlTemplate& c = tmpl->controls[i];
    Window* w = findWindow(p->children[i]);
    if (!w || w->id != c.id) continue;
    const bool stretches = (w->kind == WindowKind::kEdit || w->kind == WindowKind::kGroupBox ||
                            w->kind == WindowKind::kStatic) &&
                           c.x + c.width >= tmpl->width - kStretchMargin;
    w->rect = RECT{c.x, c.y, c.x + c.width + (stretches ? s.extra : 0), c.y + c.height};
  }
}

HWND createPage(HWND frame, const std::shared_ptr<SheetState>& s, int index) {
  const DialogTemplate* tmpl = s->templates[index];
  HWND page = createDialogFromTemplate(*tmpl, frame, s->pages[index].pfnDlgProc, true, kPageX, kPageY);
  if (!page) return nullptr;
  s->pageWindows[index] = page;
  {
    ModelLock lock;
    placePage(*s, index);
  }
  initDialog(page, firstTabStop(page), reinterpret_cast<LPARAM>(&s->pages[index]));
  return page;
}

// Shows page index (creating it when needed) and sends PSN_SETACTIVE.
bool activate(HWND frame, const std::shared_ptr<SheetState>& s, int index) {
  HWND page = s->pageWindows[index];
  if (!page && !(page = createPage(frame, s, index))) return false;
  {
    // A page shown anew starts at its top.
    ModelLock lock;
    const int previous = s->current;
    s->current = index;
    s->scroll = 0;
    if (previous >= 0 && previous != index) placePage(*s, previous);
    placePage(*s, index);
  }
  notify(frame, page, PSN_SETACTIVE);
  ShowWindow(page, SW_SHOW);
  HWND focus;
  {
    ModelLock lock;
    Window* p = findWindow(page);
    focus = p ? p->focus : nullptr;
  }
  if (!focus || !IsWindowEnabled(focus) || !IsWindowVisible(focus)) focus = firstTabStop(page);
  if (focus) SetFocus(focus);
  modelChanged();
  return true;
}

// Leaves the current page when it lets go. False when it refuses.
bool leaveCurrent(HWND frame, const std::shared_ptr<SheetState>& s) {
  if (s->current < 0) return true;
  HWND page = s->pageWindows[s->current];
  if (notify(frame, page, PSN_KILLACTIVE) != 0) return false;
  ShowWindow(page, SW_HIDE);
  return true;
}

// Applies every created page. Returns true when all accepted; otherwise shows the page
// that refused.
bool applyAll(HWND frame, const std::shared_ptr<SheetState>& s, bool closing) {
  HWND current = s->pageWindows[s->current];
  if (notify(frame, current, PSN_KILLACTIVE) != 0) return false;
  for (size_t i = 0; i < s->pageWindows.size(); ++i) {
    HWND page = s->pageWindows[i];
    if (!page) continue;
    LRESULT r = notify(frame, page, PSN_APPLY, closing ? 1 : 0);
    // PSNRET_INVALID_NOCHANGEPAGE: the page has shown what is wrong itself (it may have
    // shown another page); the sheet stays on the page now shown.
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    if (r == PSNRET_INVALID) {
      if (static_cast<int>(i) != s->current) {
        ShowWindow(s->pageWindows[s->current], SW_HIDE);
        activate(frame, s, static_cast<int>(i));
      }
      return false;
    }
  }
  return true;
}

void setApplyEnabled(HWND frame, bool enabled) {
  if (HWND apply = GetDlgItem(frame, IDAPPLY_NOW)) EnableWindow(apply, enabled);
}

}  // namespace

bool isSheet(HWND window) { return stateOf(window) != nullptr; }

void sheetLayout(HWND frame) {
  auto s = stateOf(frame);
  if (!s) return;
  int sw, sh;
  screenSize(&sw, &sh);
  const int width = std::clamp(sw, kFrameWidth, kMaxFrameWidth);
  const int height = std::clamp(sh, kMinFrameHeight, kFrameHeight);
  {
    ModelLock lock;
    Window* f = findWindow(frame);
    if (!f) return;
    const int addedColumns = width - s->width, buttonRow = height - 3;
    f->rect = RECT{f->rect.left, f->rect.top, f->rect.left + width, f->rect.top + height};
    // The buttons of the frame keep their row above the status line; the sheet's own
    // stay right-aligned, a button a page put there keeps its column.
    for (HWND c : f->children) {
      Window* w = findWindow(c);
      if (!w || w->kind != WindowKind::kButton || w->rect.top != s->buttonRow) continue;
      const bool own = w->id == IDOK || w->id == IDCANCEL || w->id == IDAPPLY_NOW || w->id == IDHELP_SHEET;
      const int dx = own ? addedColumns : 0;
      w->rect = RECT{w->rect.left + dx, buttonRow, w->rect.right + dx, buttonRow + 1};
    }
    s->width = width;
    s->height = height;
    s->extra = width - kFrameWidth;
    s->buttonRow = buttonRow;
    s->scroll = std::clamp(s->scroll, 0, std::max(0, kPageHeight - (height - kFrameRows)));
    for (size_t i = 0; i < s->pageWindows.size(); ++i) placePage(*s, static_cast<int>(i));
  }
  centreOnScreen(frame);
}

void sheetPageView(HWND frame, RECT* area, bool* moreAbove, bool* moreBelow) {
  auto s = stateOf(frame);
  *area = RECT{};
  *moreAbove = *moreBelow = false;
  if (!s || s->current < 0) return;
  ModelLock lock;
  Window* f = findWindow(frame);
  Window* p = findWindow(s->pageWindows[s->current]);
  if (!f || !p) return;
  // Scrolled no further than its lowest visible control needs (blank rows below it are
  // not worth a scroll).
  int contentBottom = 0;
  for (HWND c : p->children)
    if (Window* w = findWindow(c); w && w->visible) contentBottom = std::max<int>(contentBottom, w->rect.bottom);
  const int rows = s->height - kFrameRows, maxScroll = std::max(0, std::min(kPageHeight, contentBottom) - rows);
  // Page row 0 lies under the tab row's rule: rows scroll + 1 up to scroll + rows show.
  // The focused control of the page (and a row around it, for its frame) comes into view.
  if (Window* focus = findWindow(f->focus); focus && focus->parent == p->handle) {
    if (focus->rect.top - 1 < s->scroll + 1) s->scroll = focus->rect.top - 2;
    if (focus->rect.bottom + 1 > s->scroll + rows) s->scroll = focus->rect.bottom + 1 - rows;
  }
  s->scroll = std::clamp(s->scroll, 0, maxScroll);
  placePage(*s, s->current);
  const RECT fr = screenRect(f);
  *area = RECT{fr.left + kPageX, fr.top + kPageY + 1, fr.left + kPageX + kPageWidth + s->extra,
               fr.top + kPageY + rows};
  *moreAbove = s->scroll > 0;
  *moreBelow = s->scroll < maxScroll;
}

HWND sheetActivePage(HWND frame) {
  auto s = stateOf(frame);
  return s && s->current >= 0 ? s->pageWindows[s->current] : nullptr;
}

int sheetPageCount(HWND frame) {
  auto s = stateOf(frame);
  return s ? static_cast<int>(s->pages.size()) : 0;
}

int sheetCurrentIndex(HWND frame) {
  auto s = stateOf(frame);
  return s ? s->current : -1;
}

std::vector<std::string> sheetTitlesOf(HWND frame) {
  auto s = stateOf(frame);
  return s ? s->titles : std::vector<std::string>{};
}

int sheetTabAt(HWND frame, int x) {
  auto s = stateOf(frame);
  RECT r;
  if (!s || !GetWindowRect(frame, &r)) return -1;
  // Tabs are drawn as " title " one after the other from column 2 of the frame.
  int left = r.left + 2;
  for (size_t i = 0; i < s->titles.size(); ++i) {
    int width = textCells(s->titles[i]) + 2;
    if (x >= left && x < left + width) return static_cast<int>(i);
    left += width + 1;
  }
  return -1;
}

bool sheetSelectPage(HWND frame, int index) {
  auto s = stateOf(frame);
  if (!s || index < 0 || index >= static_cast<int>(s->pages.size())) return false;
  if (index == s->current) return true;
  if (!leaveCurrent(frame, s)) return false;
  if (!activate(frame, s, index)) {
    // The page cannot be created: stay where we were.
    activate(frame, s, s->current);
    return false;
  }
  return true;
}

bool sheetHasUnappliedEdits(HWND frame) {
  auto s = stateOf(frame);
  return s && !s->changed.empty();
}

bool sheetHasEnded(HWND frame, INT_PTR* result) {
  auto s = stateOf(frame);
  if (!s) {
    *result = 0;
    return true;
  }
  *result = s->result;
  return s->ended;
}

void sheetForceEnd(HWND frame) {
  if (auto s = stateOf(frame)) {
    s->ended = true;
    s->result = 0;
  }
}

LRESULT sheetProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = stateOf(frame);
  if (!s) return 0;
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      switch (id) {
        case IDOK:
          if (applyAll(frame, s, true)) {
            s->ended = true;
            s->result = 1;
            modelChanged();
          }
          return 0;
        case IDCANCEL:
          for (HWND page : s->pageWindows)
            if (page) notify(frame, page, PSN_RESET);
          s->ended = true;
          s->result = 0;
          modelChanged();
          return 0;
        case IDAPPLY_NOW:
          if (applyAll(frame, s, false)) {
            s->changed.clear();
            setApplyEnabled(frame, false);
          }
          return 0;
        case IDHELP_SHEET:
          if (s->current >= 0) notify(frame, s->pageWindows[s->current], PSN_HELP);
          return 0;
        default:
          if (s->current >= 0) return SendMessageA(s->pageWindows[s->current], WM_COMMAND, wParam, lParam);
          return 0;
      }
    }
    case PSM_CHANGED:
      s->changed.insert(reinterpret_cast<HWND>(wParam));
      setApplyEnabled(frame, true);
      return TRUE;
    case PSM_UNCHANGED:
      s->changed.erase(reinterpret_cast<HWND>(wParam));
      if (s->changed.empty()) setApplyEnabled(frame, false);
      return TRUE;
    case PSM_SETCURSEL: return sheetSelectPage(frame, static_cast<int>(wParam)) ? TRUE : FALSE;
    case PSM_GETCURRENTPAGEHWND: return reinterpret_cast<LRESULT>(sheetActivePage(frame));
    case PSM_PRESSBUTTON: {
      static const int ids[] = {0, IDOK, 0, 0, IDAPPLY_NOW, IDCANCEL, IDHELP_SHEET};
      int button = static_cast<int>(wParam);
      if (button > 0 && button < 7 && ids[button])
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(ids[button], BN_CLICKED), 0);
      return TRUE;
    }
    case DM_GETDEFID: return static_cast<LRESULT>((DC_HASDEFID << 16) | IDOK);
    default: return DefDlgProcA(frame, message, wParam, lParam);
  }
}

}  // namespace winui

using namespace winui;

extern "C" INT_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
  forgetDesktopDisplayOutcome();
  if (!header || header->nPages == 0 || !header->ppsp) return -1;
  auto s = std::make_shared<SheetState>();
  for (UINT i = 0; i < header->nPages; ++i) {
    const PROPSHEETPAGEA& p = header->ppsp[i];
    if (!IS_INTRESOURCE(p.pszTemplate)) return -1;
    HINSTANCE instance = p.hInstance ? p.hInstance : header->hInstance;
    const DialogTemplate* tmpl =
        winuiFindDialogTemplate(instance, static_cast<int>(reinterpret_cast<uintptr_t>(p.pszTemplate)));
    if (!tmpl) return -1;
    s->pages.push_back(p);
    s->templates.push_back(tmpl);
    s->titles.emplace_back((p.dwFlags & PSP_USETITLE) && p.pszTitle ? p.pszTitle
                                                                     : (tmpl->caption ? tmpl->caption : ""));
  }
  s->pageWindows.assign(s->pages.size(), nullptr);
  DisplayScope displayScope(header->hwndParent);
  Display* display = displayScope.display();
  if (!display) return -1;

  auto frameWindow = std::make_unique<Window>();
  frameWindow->kind = WindowKind::kSheet;
  frameWindow->text = header->pszCaption ? header->pszCaption : "";
  frameWindow->owner = IsWindow(header->hwndParent) ? header->hwndParent : nullptr;
  frameWindow->rect = RECT{0, 0, kFrameWidth, kFrameHeight};  // sheetLayout fits it to the screen
  frameWindow->font = sheetFont();
  frameWindow->sheet = s;
  HWND frame;
  {
    ModelLock lock;
    frame = WindowTable::instance().add(std::move(frameWindow));
  }
  if (!frame) return -1;
  centreOnScreen(frame);
  struct ButtonSpec {
    int id;
    const char* text;
    DWORD type;
  };
  const ButtonSpec buttons[] = {{IDOK, "OK", BS_DEFPUSHBUTTON},
                                {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                                {IDAPPLY_NOW, "&Apply Now", BS_PUSHBUTTON},
                                {IDHELP_SHEET, "Help", BS_PUSHBUTTON}};
  // Right-aligned in the button row, two cells apart, each as wide as its label needs.
  int x = kFrameWidth - 2;
  for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) x -= buttonWidthFor(it->text, kButtonWidth) + 2;
  x += 2;
  for (const auto& b : buttons) {
    const int width = buttonWidthFor(b.text, kButtonWidth);
    HWND button = createControl(frame, WindowKind::kButton, b.id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.type,
                                b.text, RECT{x, kButtonRow, x + width, kButtonRow + 1}, b.id != IDAPPLY_NOW, true);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(sheetFont()), TRUE);
    x += width + 2;
  }
  sheetLayout(frame);
  INT_PTR result = -1;
  int start = header->nStartPage < header->nPages ? static_cast<int>(header->nStartPage) : 0;
  if (activate(frame, s, start)) {
    ModalInfo info;
    info.kind = kSceneSheet;
    info.window = frame;
    info.caption = header->pszCaption ? header->pszCaption : "";
    result = runModal(frame, display, info);
  }
  destroyTree(frame);
  modelChanged();
  return result;
}
