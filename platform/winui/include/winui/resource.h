// Dialog templates of a resource module, as parsed from a resource file (the format is
// described in resources/FORMAT.md). Plain data: a template and every text it points
// to belong to the resource module and stay valid until winuiFreeResourceFile releases
// that module; callers read them and never write or free them. Any thread may read a
// template, as long as no thread frees the module meanwhile.
//
// Coordinates are character cells. A dialog's x and y place it relative to its owner
// (ignored when it is centred); a control's rectangle is relative to the dialog's
// client area and lies inside it (the parser rejects anything else).
#pragma once

#include "winui/windows.h"

enum WinuiControlClass : int {
  winuiClassStatic = 0,       // STATIC: a text label
  winuiClassGroupBox = 1,     // GROUPBOX: a frame with a title around other controls
  winuiClassEdit = 2,         // EDIT: a one-line text box
  winuiClassButton = 3,       // BUTTON: a push button
  winuiClassDefButton = 4,    // DEFBUTTON: the dialog's default push button
  winuiClassCheckBox = 5,     // CHECKBOX: a check box
  winuiClassRadioButton = 6,  // RADIOBUTTON: one button of a radio group
  winuiClassComboBox = 7,     // COMBOBOX: a drop-down list (no typing)
};

// Control style bits (ControlTemplate::style). Which bits a class accepts is listed in
// resources/FORMAT.md.
enum WinuiControlStyle : unsigned {
  winuiStyleDisabled = 1u << 0,   // DISABLED: created disabled
  winuiStyleHidden = 1u << 1,     // HIDDEN: created invisible
  winuiStyleGroup = 1u << 2,      // GROUP: first control of a group (radio groups, arrows)
  winuiStyleTabStop = 1u << 3,    // TABSTOP: reached with Tab
  winuiStylePassword = 1u << 4,   // PASSWORD: edit box that echoes '*'
  winuiStyleReadOnly = 1u << 5,   // READONLY: edit box that cannot be typed into
  winuiStyleMultiline = 1u << 6,  // MULTILINE: edit box or label of several lines
  winuiStyleNumber = 1u << 7,     // NUMBER: edit box that takes digits only
  winuiStyleOwnerDraw = 1u << 8,  // OWNERDRAW: drawn by the dialog procedure
  winuiStyleCenter = 1u << 9,     // CENTER: label text centred
  winuiStyleRight = 1u << 10,     // RIGHT: label text right-aligned
};

// Dialog style bits (DialogTemplate::style).
enum WinuiDialogStyle : unsigned {
  winuiDialogCenter = 1u << 0,  // CENTER: centred on its owner (or the screen)
  winuiDialogChild = 1u << 1,   // CHILD: a page laid into a frame (no border, no caption)
};

struct ControlTemplate {
  int id;                          // 0..65535; 0 for labels nobody addresses
  WinuiControlClass controlClass;
  unsigned style;                  // WinuiControlStyle bits
  const char* text;                // UTF-8, NUL-terminated, '&' marks the accelerator
  int x, y, width, height;         // cells, inside the dialog's client area
};

struct DialogTemplate {
  int id;                          // 0..65535
  const char* caption;             // UTF-8, NUL-terminated (may be empty)
  int x, y, width, height;         // cells
  unsigned style;                  // WinuiDialogStyle bits
  const ControlTemplate* controls; // controlCount entries in file order (tab order)
  int controlCount;
};

extern "C" {
// The dialog template id of a resource module; null when the module is not a resource
// module (ERROR_INVALID_HANDLE) or has no such template (ERROR_RESOURCE_NAME_NOT_FOUND).
WINUI_API const DialogTemplate* winuiFindDialogTemplate(HMODULE resourceModule, int id);
// For tests: the number of resource modules loaded and not yet freed.
WINUI_API int winuiResourceModuleCount(void);
}
