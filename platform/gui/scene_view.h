// The desktop windows of the dialog manager's scenes, drawn with native GTK widgets.
//
// Each window of a scene becomes a GTK window (title = its caption); a property sheet
// gets a notebook with its page titles. Controls become native widgets placed on the
// template's grid: columns are as wide as the window's proportional labels need, rows
// as high as the tallest widget that starts on them (empty rows stay small), so fields
// and their labels share a row and nothing overlaps; the window fits the page shown.
// Widgets are kept by the handle of their control and updated in place from each scene.
//
// The view shows; it never decides. Keys and clicks are sent to the dialog manager as
// input events, and the next scene shows their effect, so the window keeps every rule
// of the model (focus, Tab order, accelerators, the default button, Esc, an open
// list). Values are never logged.
//
// GTK's main thread only.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winui/display.h"

namespace hyvgui {

// The grid of one container: the cell its origin shows, column width and row heights
// in pixels. Rows only grow while the container is shown, so a field that appears does
// not make the others jump.
struct Grid {
  int originColumn = 0, originRow = 0;
  int cellWidth = 8;
  std::vector<int> rowHeights;
  int top(int row) const;     // pixel top of a row (relative to the origin)
  int height(int rows) const; // pixels of the first rows rows
  void ensureRows(int rows, int minimum);
};

struct WidgetMetrics {
  int charWidth = 8;     // average character of the interface font
  int lineHeight = 18;   // one line of a label
  int entryHeight = 34;  // an edit box, a combo box, a button: a "busy" row
  int gap = 8;           // a row that only a frame border or nothing uses
};

class SceneView {
 public:
  using SendInput = std::function<void(const winui::InputEvent&)>;
  using FrameShown = std::function<void(uint32_t serial)>;
  SceneView(SendInput sendInput, FrameShown frameShown);
  ~SceneView();

  // The host's X window (0: none): the first window stays above it, centred on it.
  void setHost(uint64_t xWindow) { host_ = xWindow; }
  void render(uint32_t serial, const winui::Scene& scene);
  void beep();

 private:
  struct ControlView;
  struct WindowView;
  WindowView* windowFor(const winui::SceneWindow& scene, GtkWindow* parent);
  void update(WindowView* view, const winui::SceneWindow& scene);
  ControlView* controlFor(WindowView* view, const winui::SceneControl& control, GtkWidget* fixed);
  void updateControl(ControlView* control, const winui::SceneControl& scene, const Grid& grid, GtkWidget* fixed);
  void layOut(WindowView* view, const winui::SceneWindow& scene);
  void placeOnHost(WindowView* view);
  void clicked(uint64_t window, uint64_t control, long caret);

  static gboolean onKey(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean onListEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onPress(GtkWidget*, GdkEventButton*, gpointer data);
  static void onClicked(GtkButton*, gpointer data);
  static void onComboChanged(GtkComboBox*, gpointer data);
  static void onPopupShown(GObject* combo, GParamSpec*, gpointer data);
  static void onSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer self);
  static void onAfterPaint(GdkFrameClock*, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);

  SendInput sendInput_;
  FrameShown frameShown_;
  uint64_t host_ = 0;
  WidgetMetrics metrics_;
  std::vector<std::unique_ptr<WindowView>> windows_;
  bool updating_ = false;
  uint32_t pendingSerial_ = 0;
};

// "&Description:" as GTK writes a mnemonic ("_Description:"); "&&" is a plain "&".
std::string mnemonicText(const std::string& text);
// The text a person reads: without marks, without a trailing colon.
std::string plainText(const std::string& text);

}  // namespace hyvgui
