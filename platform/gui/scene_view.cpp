/*
 * Mirrors the dialog manager's scenes in GTK widgets and reports what the user does as input
 * events. render() matches windows and controls to existing widgets by handle, builds what is new,
 * changes what differs and destroys what is gone; layOut() turns the character grid into pixels on
 * the way. Signal handlers send events and leave the resulting state to the next scene. While
 * render() runs, updating_ mutes the handlers that its own widget changes would trigger. A scene's
 * serial waits in pendingSerial_ until a paint has finished and then goes out through frameShown_.
 */
#include "scene_view.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <set>

#include "key_events.h"

namespace hyvgui {

using winui::InputEvent;
using winui::SceneControl;
using winui::SceneWindow;

namespace {

constexpr int kMargin = 12;  // pixels around a window's grid

uint64_t handleValue(HWND h) { return reinterpret_cast<uintptr_t>(h); }

// Message box icons by their MB_ICON bits.
const char* iconName(UINT style) {
  // The icon is one value in bits 4 to 7, not a set of flags: style 0x34 gives 0x30 and the
  // warning icon, while 0 or 0x50 gives no icon.
  switch (style & 0xF0) {
    case 0x10: return "dialog-error";
    case 0x20: return "dialog-question";
    case 0x30: return "dialog-warning";
    case 0x40: return "dialog-information";
    default: return nullptr;
  }
}

// Sizes of a widget that is not in a window yet (a hidden widget asks for nothing).
int preferredHeight(GtkWidget* widget) {
  // A new widget's reference is floating. Sinking it makes this function the owner, so the unref
  // below destroys the probe.
  g_object_ref_sink(widget);
  gtk_widget_show(widget);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  g_object_unref(widget);
  return natural;
}

// Pixel sizes come from probe widgets, so they follow the user's theme and font. They are taken
// once, when the SceneView is constructed, and every grid builds on them.
WidgetMetrics measure() {
  WidgetMetrics m;
  GtkWidget* label = gtk_label_new("Xg");
  g_object_ref_sink(label);
  gtk_widget_show(label);
  PangoContext* context = gtk_widget_get_pango_context(label);
  PangoFontMetrics* font = pango_context_get_metrics(context, nullptr, nullptr);
  m.charWidth = std::max(4, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(font)));
  pango_font_metrics_unref(font);
  int minimum = 0;
  gtk_widget_get_preferred_height(label, &minimum, &m.lineHeight);
  g_object_unref(label);
  // The tallest of the four kinds sets the height for all of them, so fields and buttons on one
  // row line up; 2 pixels are added as space between rows.
  m.entryHeight = std::max({preferredHeight(gtk_entry_new()), preferredHeight(gtk_button_new_with_label("Xg")),
                            preferredHeight(gtk_combo_box_text_new()),
                            preferredHeight(gtk_check_button_new_with_label("Xg"))}) + 2;
  // New grid rows start at this height, so a row without controls becomes a small gap: a text line
  // of 17 pixels gives 8.
  m.gap = std::max(4, m.lineHeight / 2);
  return m;
}

// A multi-line text shows as many lines as its rows hold, from the line the dialog
// manager scrolled to (the caret of a multi-line static is its first line shown).
std::string visibleLines(const SceneControl& c) {
  // For a text of the lines a to f, a caret of 2 and a height of 3 rows give c, d and e: the first
  // loop steps over two lines, the second finds the end of the third one shown.
  const size_t rows = static_cast<size_t>(std::max(1, static_cast<int>(c.rect.bottom - c.rect.top)));
  size_t start = 0;
  for (size_t line = 0; line < c.caret && start != std::string::npos; ++line) {
    start = c.text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  size_t end = start;
  for (size_t line = 0; line < rows && end != std::string::npos; ++line) {
    end = c.text.find('\n', end);
    // After the last line the end stays on its newline, which keeps that newline out of the
    // result; it would add an empty line to the label.
    if (end != std::string::npos && line + 1 < rows) ++end;
  }
  return c.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The list a combo box pops up (a menu), or null.
GtkWidget* comboList(GtkWidget* combo) {
  // GTK has no direct call for the popup widget, so it is reached through the accessible object
  // that stands for it.
  AtkObject* accessible = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(combo));
  return accessible && GTK_IS_ACCESSIBLE(accessible) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)) : nullptr;
}

bool listShown(GtkWidget* combo) {
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  return shown;
}

// Opens or closes the combo box's list as the model has it, the model's choice marked.
void showList(GtkWidget* combo, bool open, int selected) {
  if (open && !listShown(combo) && gtk_widget_get_mapped(combo)) gtk_combo_box_popup(GTK_COMBO_BOX(combo));
  if (!open && listShown(combo)) gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
  GtkWidget* list = comboList(combo);
  if (!open || !list || !GTK_IS_MENU_SHELL(list) || selected < 0) return;
  // The list itself is a copy to be freed here; the widgets in it still belong to the menu.
  GList* items = gtk_container_get_children(GTK_CONTAINER(list));
  if (auto* item = static_cast<GtkWidget*>(g_list_nth_data(items, static_cast<guint>(selected))))
    if (GTK_IS_MENU_ITEM(item) && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(list)) != item)
      gtk_menu_shell_select_item(GTK_MENU_SHELL(list), item);
  g_list_free(items);
}

bool isField(winui::SceneControlKind kind) {
  return kind == winui::kSceneEdit || kind == winui::kSceneComboBox;
}

}  // namespace

// Turns the & mark into GTK's underscore: "&Save && e_xit" becomes "_Save & e__xit". A literal
// underscore is doubled, because GTK would take a single one as a mark. UTF-8 sequences pass
// unharmed, since neither character occurs inside one.
std::string mnemonicText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// For places that show no mnemonic, such as tab titles, frame titles and accessible names: "&User
// name: " becomes "User name". Colons and spaces are dropped at the end only.
std::string plainText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
  return out;
}

// Rows beyond the known ones add nothing: with heights 20, 8 and 30, top(3) and top(5) are both
// 58.
int Grid::top(int row) const {
  int y = 0;
  for (int r = 0; r < row && r < static_cast<int>(rowHeights.size()); ++r) y += rowHeights[r];
  return y;
}

int Grid::height(int rows) const { return top(rows); }

// Only grows the grid: existing rows keep their height. layOut() indexes rowHeights right after
// this call and relies on the rows being there.
void Grid::ensureRows(int rows, int minimum) {
  if (static_cast<int>(rowHeights.size()) < rows) rowHeights.resize(rows, minimum);
}

// One control's widgets and the scene state they last showed. Signal handlers hold a raw pointer
// to it, so it must stay at one address, which the unique_ptr in the map ensures, and its widgets
// must be destroyed before it is.
struct SceneView::ControlView {
  SceneView* view = nullptr;
  uint64_t window = 0, handle = 0;
  GtkWidget* widget = nullptr;
  GtkWidget* placed = nullptr; // what sits in the fixed: the widget, or the box around it
  GtkWidget* label = nullptr;  // the static that names this field
  GtkWidget* parent = nullptr; // the fixed it sits in
  SceneControl last;
  // True until the first updateControl(). controlFor() has already stored the new state in last,
  // so a comparison alone would find nothing to apply.
  bool fresh = true;
};

struct SceneView::WindowView {
  uint64_t handle = 0;
  winui::SceneWindowKind kind = winui::kSceneDialog;
  GtkWidget* window = nullptr;
  GtkWidget* notebook = nullptr;
  std::vector<GtkWidget*> pages;  // one fixed per notebook page
  GtkWidget* fixed = nullptr;     // the window's own controls (a sheet's: its button row)
  GtkWidget* status = nullptr;
  Grid pageGrid, grid;
  // A page's rows grow while it is shown and are kept for it; each page sizes the window
  // to itself, so a short page after a tall one shrinks the window again.
  std::map<int, Grid> pageGrids;
  int pageGridTab = -1;  // the page pageGrid belongs to
  std::map<uint64_t, std::unique_ptr<ControlView>> controls;
  bool placed = false;
};

// The metrics are measured on real widgets, so GTK must be initialised before a SceneView is
// constructed.
SceneView::SceneView(SendInput sendInput, FrameShown frameShown)
    : sendInput_(std::move(sendInput)), frameShown_(std::move(frameShown)), metrics_(measure()) {}

SceneView::~SceneView() {
  for (auto& w : windows_) gtk_widget_destroy(w->window);
}

void SceneView::beep() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

// Finds the scene's window or builds its frame: a notebook for a sheet, an icon for a message box,
// the fixed for controls and the status line. Kind, tab titles and parent are read only on
// creation; caption, controls and sizes are left to update().
SceneView::WindowView* SceneView::windowFor(const SceneWindow& scene, GtkWindow* parent) {
  for (auto& w : windows_)
    if (w->handle == handleValue(scene.handle)) return w.get();
  auto view = std::make_unique<WindowView>();
  view->handle = handleValue(scene.handle);
  view->kind = scene.kind;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  view->window = window;
  // GTK fits a window that the user cannot resize to its contents, so the size requests made in
  // layOut() can shrink it as well as grow it.
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  }
  // The window's handler runs before GTK passes the key to the focused widget. onKey() returns
  // TRUE, so no entry or button acts on a key by itself.
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window, "realize", G_CALLBACK(onRealize), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), kMargin);
  gtk_container_add(GTK_CONTAINER(window), box);
  if (scene.kind == winui::kSceneSheet) {
    view->notebook = gtk_notebook_new();
    for (const std::string& title : scene.tabs) {
      GtkWidget* page = gtk_fixed_new();
      view->pages.push_back(page);
      gtk_notebook_append_page(GTK_NOTEBOOK(view->notebook), page, gtk_label_new(plainText(title).c_str()));
    }
    g_signal_connect(view->notebook, "switch-page", G_CALLBACK(onSwitchPage), this);
    gtk_box_pack_start(GTK_BOX(box), view->notebook, FALSE, FALSE, 0);
  }
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  if (const char* icon = scene.kind == winui::kSceneMessageBox ? iconName(scene.messageBoxStyle) : nullptr) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }
  view->fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(row), view->fixed, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  if (scene.kind == winui::kSceneSheet || scene.kind == winui::kSceneDialog) {
    view->status = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(view->status), 0);
    gtk_label_set_ellipsize(GTK_LABEL(view->status), PANGO_ELLIPSIZE_END);
    gtk_box_pack_end(GTK_BOX(box), view->status, FALSE, FALSE, 0);
  }
  windows_.push_back(std::move(view));
  return windows_.back().get();
}

void SceneView::render(uint32_t serial, const winui::Scene& scene) {
  // Setting a page, a check mark or a combo choice emits the same signals as a user's action. With
  // this flag set the handlers drop them; otherwise a scene would echo back as input.
  updating_ = true;
  // Windows that left the scene go first (a closed message box, the ended sheet).
  std::set<uint64_t> present;
  for (const SceneWindow& w : scene.windows) present.insert(handleValue(w.handle));
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (present.count((*it)->handle)) {
      ++it;
      continue;
    }
    // The widgets go before the WindowView, because their signals carry pointers to the
    // ControlViews that erase() frees.
    gtk_widget_destroy((*it)->window);
    it = windows_.erase(it);
  }
  GtkWindow* parent = nullptr;
  for (const SceneWindow& w : scene.windows) {
    WindowView* view = windowFor(w, parent);
    update(view, w);
    parent = GTK_WINDOW(view->window);
  }
  updating_ = false;
  // The report waits for a paint. A scene that arrives before it replaces the serial, so only the
  // newest one is reported.
  pendingSerial_ = serial;
  // A redraw is queued even when no widget changed, so that a paint follows and onAfterPaint() can
  // report the serial.
  if (parent) gtk_widget_queue_draw(GTK_WIDGET(parent));
  else if (frameShown_) frameShown_(serial);  // nothing to draw: the empty scene is shown
}

// Returns the control's widgets, reusing them when handle, kind and fixed all match. A control
// that moved to another page, or a handle that came back as another kind, is built anew, since
// neither can be changed in place here.
SceneView::ControlView* SceneView::controlFor(WindowView* view, const SceneControl& c, GtkWidget* fixed) {
  auto found = view->controls.find(handleValue(c.handle));
  if (found != view->controls.end() && found->second->last.kind == c.kind && found->second->parent == fixed)
    return found->second.get();
  if (found != view->controls.end()) {
    gtk_widget_destroy(found->second->placed);
    view->controls.erase(found);
  }
  auto control = std::make_unique<ControlView>();
  control->view = this;
  control->window = view->handle;
  control->handle = handleValue(c.handle);
  control->parent = fixed;
  control->last = c;
  GtkWidget* widget = nullptr;
  switch (c.kind) {
    case winui::kSceneStatic: {
      widget = gtk_label_new(nullptr);
      gtk_label_set_text_with_mnemonic(GTK_LABEL(widget), mnemonicText(c.text).c_str());
      if (c.multiline) {
        // The dialog manager broke the lines for the width; a line too long for the
        // proportional font ends in an ellipsis rather than leaving its cell.
        gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
        gtk_label_set_yalign(GTK_LABEL(widget), 0);
      }
      // The alignment runs from 0 at the left to 1 at the right; centering wins when both flags
      // are set.
      gtk_label_set_xalign(GTK_LABEL(widget), c.centered ? 0.5f : c.rightAligned ? 1.0f : 0.0f);
      break;
    }
    case winui::kSceneGroupBox: widget = gtk_frame_new(plainText(c.text).c_str()); break;
    case winui::kSceneEdit:
      widget = gtk_entry_new();
      // An entry asks for a wide minimum by default, and a size request cannot go below a widget's
      // minimum. One character leaves the width to the grid cell.
      gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
      if (c.password) gtk_entry_set_visibility(GTK_ENTRY(widget), FALSE);
      break;
    case winui::kSceneButton:
      widget = gtk_button_new_with_mnemonic(mnemonicText(c.text).c_str());
      gtk_widget_set_can_default(widget, TRUE);
      g_signal_connect(widget, "clicked", G_CALLBACK(onClicked), control.get());
      break;
    case winui::kSceneCheckBox:
    // A GTK radio button would clear the others of its group by itself; a check button for both
    // kinds leaves each state to the scene.
    case winui::kSceneRadioButton:
      widget = gtk_check_button_new_with_mnemonic(mnemonicText(c.text).c_str());
      g_signal_connect(widget, "clicked", G_CALLBACK(onClicked), control.get());
      break;
    case winui::kSceneComboBox:
      widget = gtk_combo_box_text_new();
      g_signal_connect(widget, "changed", G_CALLBACK(onComboChanged), control.get());
      g_signal_connect(widget, "notify::popup-shown", G_CALLBACK(onPopupShown), control.get());
      // While its list is open the list has the keyboard: its keys go to the dialog
      // manager too, which moves the choice, takes it or closes the list. They are taken
      // before the combo box's own key handler of the list sees them.
      if (GtkWidget* list = comboList(widget)) g_signal_connect(list, "event", G_CALLBACK(onListEvent), this);
      break;
  }
  control->widget = widget;
  control->placed = widget;
  if (c.kind == winui::kSceneEdit) {
    // An entry takes its clicks itself before any handler sees them: a box above it
    // takes them first, and the dialog manager decides where the cursor goes.
    control->placed = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(control->placed), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(control->placed), TRUE);
    gtk_container_add(GTK_CONTAINER(control->placed), widget);
    g_signal_connect(control->placed, "button-press-event", G_CALLBACK(onPress), control.get());
  }
  gtk_fixed_put(GTK_FIXED(fixed), control->placed, 0, 0);
  gtk_widget_show_all(control->placed);
  ControlView* raw = control.get();
  view->controls[raw->handle] = std::move(control);
  return raw;
}

void SceneView::updateControl(ControlView* control, const SceneControl& c, const Grid& grid, GtkWidget* fixed) {
  GtkWidget* widget = control->widget;
  const bool fresh = control->fresh;
  // A reference, not a copy: the old state is gone once last is assigned at the end.
  const SceneControl& was = control->last;
  switch (c.kind) {
    case winui::kSceneStatic:
      if (c.multiline) {
        // The label holds just the visible lines, so scrolling or a new height changes it even
        // when the whole text is the same.
        if (fresh || was.text != c.text || was.caret != c.caret || was.rect.bottom - was.rect.top != c.rect.bottom - c.rect.top)
          gtk_label_set_text(GTK_LABEL(widget), visibleLines(c).c_str());
      } else if (fresh || was.text != c.text) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(widget), mnemonicText(c.text).c_str());
      }
      break;
    case winui::kSceneGroupBox:
      if (fresh || was.text != c.text) gtk_frame_set_label(GTK_FRAME(widget), plainText(c.text).c_str());
      break;
    case winui::kSceneEdit: {
      if (fresh || was.text != c.text) gtk_entry_set_text(GTK_ENTRY(widget), c.text.c_str());
      // The scene counts the caret in bytes, GTK in characters: in "é1" a caret of 2 bytes is
      // position 1. The minimum keeps the pointer inside the text. This follows the text update
      // because replacing the text moves the cursor.
      const size_t caret = std::min(c.caret, c.text.size());
      gtk_editable_set_position(GTK_EDITABLE(widget),
                                static_cast<gint>(g_utf8_pointer_to_offset(c.text.c_str(), c.text.c_str() + caret)));
      break;
    }
    case winui::kSceneButton:
      if (fresh || was.text != c.text) gtk_button_set_label(GTK_BUTTON(widget), mnemonicText(c.text).c_str());
      if (c.isDefault) {
        gtk_style_context_add_class(gtk_widget_get_style_context(widget), "suggested-action");
        gtk_widget_grab_default(widget);
      } else {
        gtk_style_context_remove_class(gtk_widget_get_style_context(widget), "suggested-action");
      }
      break;
    case winui::kSceneCheckBox:
    case winui::kSceneRadioButton:
      if (fresh || was.text != c.text) gtk_button_set_label(GTK_BUTTON(widget), mnemonicText(c.text).c_str());
      // Set with every scene, not only on a difference from the last one: GTK toggles the button
      // itself on a click, while the dialog manager's state may have stayed as it was.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), c.checked);
      break;
    case winui::kSceneComboBox:
      if (fresh || was.items != c.items) {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
        for (const std::string& item : c.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), item.c_str());
      }
      // Compared with the widget and not with the last scene, because refilling the items clears
      // the choice and a user's pick has already moved it.
      if (gtk_combo_box_get_active(GTK_COMBO_BOX(widget)) != c.selected)
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), c.selected);
      // Comes after the items and the choice, so that the list opens on current ones. A disabled
      // combo box keeps its list closed even when the scene has it dropped.
      showList(widget, c.dropped && c.enabled, c.selected);
      break;
  }
  gtk_widget_set_sensitive(widget, c.enabled);
  // The grid cell of the control, in pixels.
  const int column = std::max(0, static_cast<int>(c.rect.left) - grid.originColumn);
  const int row = std::max(0, static_cast<int>(c.rect.top) - grid.originRow);
  const int rows = std::max(1, static_cast<int>(c.rect.bottom - c.rect.top));
  const int x = column * grid.cellWidth;
  const int y = grid.top(row);
  const int width = std::max(1, static_cast<int>(c.rect.right - c.rect.left)) * grid.cellWidth;
  // Rows differ in height, so the height is a difference of two tops: with rows of 20, 8 and 30
  // pixels, a control on rows 1 and 2 starts at 20 and is 58 - 20 = 38 high.
  const int height = grid.top(row + rows) - y;
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_move(GTK_FIXED(fixed), control->placed, x, y);
  control->last = c;
  control->fresh = false;
}

// Rows and columns of a window's grids from its controls: a row is as high as its
// tallest single-row widget, the column as wide as the window's labels need.
void SceneView::layOut(WindowView* view, const SceneWindow& scene) {
  // A sheet's page controls go into the notebook, on a grid of their own from the page's
  // first cell; the rest (its button row) below it.
  int frameTop = INT32_MAX;
  for (const SceneControl& c : scene.controls)
    if (!c.onPage) frameTop = std::min(frameTop, static_cast<int>(c.rect.top));
  // An empty rectangle counts as no page area; the page's origin and height are then derived from
  // the window's rectangle and the controls below the notebook.
  const bool area = scene.pageArea.right > scene.pageArea.left && scene.pageArea.bottom > scene.pageArea.top;
  if (view->notebook && scene.activeTab != view->pageGridTab) {
    // The grid of the tab being left is stored under its number, and the new tab's is fetched, or
    // starts empty on its first visit. Before the first tab the number is -1.
    view->pageGrids[view->pageGridTab] = view->pageGrid;
    const int cellWidth = view->pageGrid.cellWidth;
    view->pageGrid = view->pageGrids[scene.activeTab];
    view->pageGrid.cellWidth = std::max(view->pageGrid.cellWidth, cellWidth);
    view->pageGridTab = scene.activeTab;
  }
  // The window's rectangle counts one border cell on each side: the origin steps over the first,
  // and the column count further down leaves out both.
  view->grid.originColumn = scene.rect.left + 1;
  // In a sheet this grid starts at the topmost control outside the pages; counting from the
  // window's top would repeat the page's rows as empty space under the notebook.
  view->grid.originRow = view->notebook && frameTop != INT32_MAX ? frameTop : scene.rect.top + 1;
  view->pageGrid.originColumn = area ? scene.pageArea.left : scene.rect.left + 1;
  view->pageGrid.originRow = area ? scene.pageArea.top : scene.rect.top + 2;  // below the tab row
  // Starts from the widths used so far, so a window's cells only widen while it lives and shorter
  // labels in a later scene do not make it narrower.
  int cellWidth = std::max({metrics_.charWidth, view->grid.cellWidth, view->pageGrid.cellWidth});
  for (const SceneControl& c : scene.controls) {
    Grid& grid = c.onPage && view->notebook ? view->pageGrid : view->grid;
    const int row = std::max(0, static_cast<int>(c.rect.top) - grid.originRow);
    const int rows = std::max(1, static_cast<int>(c.rect.bottom - c.rect.top));
    grid.ensureRows(row + rows, metrics_.gap);
    int needed = metrics_.lineHeight;
    switch (c.kind) {
      case winui::kSceneGroupBox: needed = metrics_.lineHeight; break;  // its top border holds the title
      case winui::kSceneStatic: needed = metrics_.lineHeight; break;
      default: needed = metrics_.entryHeight; break;
    }
    if (c.kind == winui::kSceneGroupBox) {
      grid.rowHeights[row] = std::max(grid.rowHeights[row], needed);
    } else {
      // With a text line of 17 pixels and an entry height of 36, an edit on a single row raises it
      // to 36, while one over three rows raises each to at least 17. A row keeps the largest
      // demand.
      for (int r = row; r < row + rows; ++r)
        grid.rowHeights[r] = std::max(grid.rowHeights[r], rows == 1 ? needed : metrics_.lineHeight);
    }
    // Proportional labels: the column grows until every single-line text fits its cells.
    if (!c.multiline && (c.kind == winui::kSceneStatic || c.kind == winui::kSceneButton ||
                         c.kind == winui::kSceneCheckBox || c.kind == winui::kSceneRadioButton)) {
      // The probe is the same kind of widget as the control, so button padding and the check mark
      // count towards the width.
      GtkWidget* probe = c.kind == winui::kSceneStatic ? gtk_label_new_with_mnemonic(mnemonicText(c.text).c_str())
                         : c.kind == winui::kSceneButton
                             ? gtk_button_new_with_mnemonic(mnemonicText(c.text).c_str())
                             : gtk_check_button_new_with_mnemonic(mnemonicText(c.text).c_str());
      g_object_ref_sink(probe);
      gtk_widget_show(probe);
      int minimum = 0, natural = 0;
      gtk_widget_get_preferred_width(probe, &minimum, &natural);
      g_object_unref(probe);
      const int cells = std::max(1, static_cast<int>(c.rect.right - c.rect.left));
      // Rounded up: a text of 100 pixels in 12 cells needs (100 + 11) / 12 = 9 pixels per cell, as
      // 8 would give only 96.
      cellWidth = std::max(cellWidth, (natural + cells - 1) / cells);
    }
  }
  view->grid.cellWidth = view->pageGrid.cellWidth = cellWidth;
  const int columns = std::max(1, static_cast<int>(scene.rect.right - scene.rect.left) - 2);
  if (view->notebook) {
    // Without a page area the page ends one row above the first control below it: a page from row
    // 3 with buttons on row 20 has 20 - 3 - 1 = 16 rows.
    const int pageRows = area ? static_cast<int>(scene.pageArea.bottom - scene.pageArea.top)
                              : std::max(1, frameTop == INT32_MAX ? 1 : frameTop - view->pageGrid.originRow - 1);
    view->pageGrid.ensureRows(pageRows, metrics_.gap);
    // All pages get the size, not just the active one, because a notebook takes the size of its
    // largest visible page.
    for (GtkWidget* page : view->pages)
      gtk_widget_set_size_request(page, columns * cellWidth, view->pageGrid.height(pageRows) + metrics_.gap);
  }
  const int rows = static_cast<int>(view->grid.rowHeights.size());
  gtk_widget_set_size_request(view->fixed, columns * cellWidth, view->grid.height(rows));
}

// Brings one window up to its scene. The order matters: layOut() sets the cell sizes that
// updateControl() places by, a label exists before the field it names, and focus moves after the
// window is shown.
void SceneView::update(WindowView* view, const SceneWindow& scene) {
  gtk_window_set_title(GTK_WINDOW(view->window), scene.caption.c_str());
  layOut(view, scene);
  if (view->notebook && scene.activeTab >= 0 &&
      gtk_notebook_get_current_page(GTK_NOTEBOOK(view->notebook)) != scene.activeTab) {
    gtk_widget_show_all(view->notebook);  // a notebook shows only pages that are visible
    gtk_notebook_set_current_page(GTK_NOTEBOOK(view->notebook), scene.activeTab);
  }
  std::set<uint64_t> present;
  GtkWidget* focus = scene.tabsFocused ? view->notebook : nullptr;  // Left / Right switch pages there
  ControlView* previous = nullptr;
  for (const SceneControl& c : scene.controls) {
    // A page control without a usable tab index goes to the window's own fixed.
    const bool onPage = view->notebook && c.onPage && scene.activeTab >= 0 &&
                        scene.activeTab < static_cast<int>(view->pages.size());
    GtkWidget* fixed = onPage ? view->pages[scene.activeTab] : view->fixed;
    ControlView* control = controlFor(view, c, fixed);
    updateControl(control, c, onPage ? view->pageGrid : view->grid, fixed);
    present.insert(control->handle);
    // A field is named by the label before it in the tab order: its mnemonic moves
    // there and a screen reader reads the label's words.
    if (isField(c.kind) && previous && previous->last.kind == winui::kSceneStatic && control->label != previous->widget) {
      // Remembered so that mnemonic and name are set once per label widget, not with every scene.
      control->label = previous->widget;
      gtk_label_set_mnemonic_widget(GTK_LABEL(previous->widget), control->widget);
      atk_object_set_name(gtk_widget_get_accessible(control->widget), plainText(previous->last.text).c_str());
    }
    if (c.focused) focus = control->widget;
    previous = control;
  }
  for (auto it = view->controls.begin(); it != view->controls.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    gtk_widget_destroy(it->second->placed);
    it = view->controls.erase(it);
  }
  // The status line: the last action's result, else the focused field's key hints.
  if (view->status) gtk_label_set_text(GTK_LABEL(view->status), scene.status.c_str());
  // Shown only after the controls have their places, so the size that placeOnHost() asks for while
  // the window is realized already covers them.
  if (!view->placed) {
    gtk_widget_show_all(view->window);
    view->placed = true;
  }
  if (focus && !gtk_widget_has_focus(focus)) gtk_widget_grab_focus(focus);
  // No control has the focus in this scene, so it is also taken from a widget that GTK may have
  // picked by itself.
  if (!focus) gtk_window_set_focus(GTK_WINDOW(view->window), nullptr);
}

void SceneView::placeOnHost(WindowView* view) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(view->window);
  if (!host_ || !GDK_IS_X11_DISPLAY(display)) return;
  // The host's window can vanish at any moment. Inside the trap an X error from it is ignored; GDK
  // would otherwise end the program.
  gdk_x11_display_error_trap_push(display);
  GdkWindow* host = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(host_));
  if (host) {
    GdkWindow* own = gtk_widget_get_window(view->window);
    gdk_window_set_transient_for(own, host);
    int hx = 0, hy = 0;
    gdk_window_get_origin(host, &hx, &hy);
    const int hw = gdk_window_get_width(host), hh = gdk_window_get_height(host);
    GtkRequisition size;
    gtk_widget_get_preferred_size(view->window, nullptr, &size);
    const int width = size.width, height = size.height;
    // A host at x 100 with width 800 and a window of 400 give 100 + 200 = 300. The maximum keeps a
    // window larger than its host from starting beyond the left or top edge.
    gtk_window_move(GTK_WINDOW(view->window), std::max(0, hx + (hw - width) / 2), std::max(0, hy + (hh - height) / 2));
    g_object_unref(host);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
#else
  (void)view;
#endif
}

// Reports a click as a mouse event at the control's top left cell, in scene coordinates. caret is
// a byte offset into an edit's text, or -1 when there is none. A window or control that is gone by
// now sends nothing.
void SceneView::clicked(uint64_t window, uint64_t control, long caret) {
  for (auto& w : windows_) {
    if (w->handle != window) continue;
    auto found = w->controls.find(control);
    if (found == w->controls.end()) return;
    InputEvent e;
    e.type = InputEvent::kMouse;
    e.x = found->second->last.rect.left;
    e.y = found->second->last.rect.top;
    e.caret = caret;
    sendInput_(e);
  }
}

gboolean SceneView::onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* view = static_cast<SceneView*>(self);
  const unsigned state = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
  // Ctrl-V and Shift-Insert paste the clipboard's text at once, as a terminal's paste.
  if (((state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_v || event->keyval == GDK_KEY_V)) ||
      ((state & GDK_SHIFT_MASK) && event->keyval == GDK_KEY_Insert)) {
    // This call runs the main loop while it waits, so other events, even a new scene, can be
    // handled before it returns. Null means no text, and nothing is sent.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text) {
      InputEvent e;
      e.type = InputEvent::kPaste;
      e.text = text;
      g_free(text);
      view->sendInput_(e);
    }
    return TRUE;
  }
  InputEvent e;
  if (keyEventFor(event->keyval, state, gdk_keyval_to_unicode(event->keyval), &e)) view->sendInput_(e);
  return TRUE;  // the dialog manager decides what every key does
}

gboolean SceneView::onListEvent(GtkWidget* list, GdkEvent* event, gpointer self) {
  // Everything but a key press passes on, so the mouse works in the list as GTK has it.
  if (event->type != GDK_KEY_PRESS) return FALSE;
  return onKey(list, &event->key, self);
}

gboolean SceneView::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // The title bar's close button is Esc: the model asks first when there are edits.
  InputEvent e;
  e.type = InputEvent::kKey;
  e.key = winui::kKeyEscape;
  static_cast<SceneView*>(self)->sendInput_(e);
  // TRUE keeps GTK from destroying the window; that happens once a scene no longer contains it.
  return TRUE;
}

gboolean SceneView::onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* control = static_cast<ControlView*>(data);
  // GTK reports a double click as an extra event after the plain presses; it is swallowed here, as
  // are the other buttons.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return TRUE;
  long caret = -1;
  GtkWidget* widget = control->widget;
  // A password entry's layout holds masking characters, whose offsets do not match the text's
  // bytes, so its caret stays -1.
  if (GTK_IS_ENTRY(widget) && !control->last.password) {
    // The byte under the click, from the entry's own layout.
    PangoLayout* layout = gtk_entry_get_layout(GTK_ENTRY(widget));
    int offsetX = 0, offsetY = 0;
    gtk_entry_get_layout_offsets(GTK_ENTRY(widget), &offsetX, &offsetY);
    int index = 0, trailing = 0;
    // From widget to layout coordinates: with an offset of 8, a click at 30 lies at 22, which
    // Pango takes as 22 * 1024 = 22528 units.
    const int x = static_cast<int>(event->x) - offsetX;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* at = text + index;
    // trailing is above zero when the click fell on the far half of a character, and the caret
    // then goes behind it. Stepping by whole UTF-8 characters keeps it off the middle of one.
    for (int i = 0; i < trailing && *at; ++i) at = g_utf8_next_char(at);
    caret = std::min<long>(at - text, static_cast<long>(control->last.text.size()));
  }
  control->view->clicked(control->window, control->handle, caret);
  return TRUE;
}

void SceneView::onClicked(GtkButton*, gpointer data) {
  auto* control = static_cast<ControlView*>(data);
  // gtk_toggle_button_set_active() in updateControl() emits this signal too when it changes the
  // state.
  if (control->view->updating_) return;
  control->view->clicked(control->window, control->handle, -1);
}

void SceneView::onComboChanged(GtkComboBox* combo, gpointer data) {
  auto* control = static_cast<ControlView*>(data);
  if (control->view->updating_) return;
  gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
  if (!text) return;
  InputEvent e;
  e.type = InputEvent::kPickEntry;
  e.controlId = control->last.id;
  e.text = text;
  g_free(text);
  control->view->sendInput_(e);
}

void SceneView::onPopupShown(GObject* combo, GParamSpec*, gpointer data) {
  auto* control = static_cast<ControlView*>(data);
  if (control->view->updating_) return;
  const bool shown = listShown(GTK_WIDGET(combo));
  const SceneControl& last = control->last;
  if (shown == last.dropped) return;
  // The toolkit opened the list (a click on the box) or closed it (a click elsewhere, an
  // entry clicked): the model follows. A click opens it as in the terminal; the closed
  // list is the model's choice taken again, which changes nothing and closes it.
  if (shown || last.selected < 0 || last.selected >= static_cast<int>(last.items.size())) {
    control->view->clicked(control->window, control->handle, -1);
    return;
  }
  InputEvent e;
  e.type = InputEvent::kPickEntry;
  e.controlId = last.id;
  e.text = last.items[static_cast<size_t>(last.selected)];
  control->view->sendInput_(e);
}

void SceneView::onSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer self) {
  auto* view = static_cast<SceneView*>(self);
  // A switch made by update() comes from the model and must not be sent back to it.
  if (view->updating_) return;
  InputEvent e;
  e.type = InputEvent::kSelectPage;
  e.page = static_cast<int>(page);
  view->sendInput_(e);
}

void SceneView::onRealize(GtkWidget* widget, gpointer self) {
  auto* view = static_cast<SceneView*>(self);
  // The frame clock is there only once the window is realized, so it cannot be connected in
  // windowFor().
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
    g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), self);
  // Only the first window is placed over the host; later ones centre on their parent. windowFor()
  // has already added it to windows_ when update() shows it.
  if (!view->windows_.empty() && view->windows_.front()->window == widget) view->placeOnHost(view->windows_.front().get());
}

void SceneView::onAfterPaint(GdkFrameClock*, gpointer self) {
  auto* view = static_cast<SceneView*>(self);
  // Paints also come without a new scene, and each window's clock calls here; 0 means that no
  // serial is waiting. It is cleared before the callback, so one scene is reported once.
  if (view->pendingSerial_ == 0) return;
  const uint32_t serial = view->pendingSerial_;
  view->pendingSerial_ = 0;
  if (view->frameShown_) view->frameShown_(serial);
}

}  // namespace hyvgui
