// The built-in procedures of the controls: texts, limits, check states, combo lists,
// fonts, and the notifications each change sends to the parent.
#include <strings.h>

#include <cstring>

#include "window_model.h"
#include "window_procs.h"

namespace winui {

namespace {

// Answers the messages of the built-in controls by reading and changing their entries in the
// shared window model. controlProc first handles what is alike for all kinds, then hands a combo
// box's list and text messages to comboProc and treats the rest itself. Model access happens under
// a ModelLock in a short scope; modelChanged and notifyParent are called after that scope has
// ended. Because the lock is released in between, a window is looked up again by its handle
// instead of keeping the pointer.
LRESULT comboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  // A case that breaks off early, for a bad index or a missing text, reports this value.
  LRESULT result = CB_ERR;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return CB_ERR;
    // Taken before the list changes: CB_ADDSTRING returns it as the new entry's index, and
    // CB_DELETESTRING returns one less as the number of entries left.
    int count = static_cast<int>(w->items.size());
    switch (message) {
      case CB_ADDSTRING:
        w->items.emplace_back(text ? text : "");
        result = count;
        break;
      case CB_DELETESTRING: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= count) break;
        w->items.erase(w->items.begin() + index);
        // Keeps the selection on the same entry. With entry 2 selected, deleting 0 moves the
        // selection to 1, while deleting 2 clears it.
        if (w->selected == index) w->selected = -1;
        else if (w->selected > index) --w->selected;
        result = count - 1;
        break;
      }
      case CB_GETCOUNT: result = count; break;
      case CB_GETCURSEL: result = w->selected; break;
      case CB_RESETCONTENT:
        w->items.clear();
        w->selected = -1;
        result = 0;
        break;
      case CB_GETLBTEXTLEN: {
        int index = static_cast<int>(wParam);
        if (index >= 0 && index < count) result = static_cast<LRESULT>(w->items[index].size());
        break;
      }
      case CB_GETLBTEXT: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= count || !lParam) break;
        // The caller's buffer must hold the entry (CB_GETLBTEXTLEN + 1 bytes).
        char* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, w->items[index].c_str(), w->items[index].size() + 1);
        result = static_cast<LRESULT>(w->items[index].size());
        break;
      }
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
      case CB_SELECTSTRING: {
        if (!text || count == 0) break;
        // The search starts behind the given index and wraps around; -1 (0xFFFF as a
        // 16-bit index) searches the whole list from the start. Prefix match without
        // regard to case, or the whole entry for CB_FINDSTRINGEXACT.
        int start = static_cast<int>(static_cast<int16_t>(static_cast<WORD>(wParam)));
        // An index outside the list also searches from the start.
        if (start < -1 || start >= count) start = -1;
        size_t length = std::strlen(text);
        for (int k = 1; k <= count; ++k) {
          // With three entries, start 2 visits 0, 1, 2 and start -1 visits the same; start 0
          // visits 1, 2, 0. The start entry itself is therefore tried last.
          int index = (start + k) % count;
          const std::string& item = w->items[index];
          bool match = message == CB_FINDSTRINGEXACT
                           ? strcasecmp(item.c_str(), text) == 0
                           : item.size() >= length && strncasecmp(item.c_str(), text, length) == 0;
          if (match) {
            result = index;
            break;
          }
        }
        // A programmatic selection sends no notification.
        if (message == CB_SELECTSTRING && result != CB_ERR) w->selected = static_cast<int>(result);
        break;
      }
      case CB_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // Index -1 is the usual way to clear the selection, so CB_ERR is also the answer to a
        // successful clearing.
        if (index < 0 || index >= count) {
          w->selected = -1;
          result = CB_ERR;
        } else {
          w->selected = index;
          result = index;
        }
        break;
      }
      case CB_SHOWDROPDOWN:
        w->dropped = wParam != 0;
        result = TRUE;
        break;
      case WM_GETTEXTLENGTH:
        result = w->selected >= 0 ? static_cast<LRESULT>(w->items[w->selected].size()) : 0;
        break;
      case WM_GETTEXT:
        // Without a selection the text is empty, in line with the length 0 above.
        result = copyWindowText(w->selected >= 0 ? w->items[w->selected] : std::string(),
                                reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        break;
      case WM_SETTEXT: {
        // A drop-down list shows only its entries: the text selects the matching one.
        result = FALSE;
        // Whole entries are compared; without a match the selection stays and the result is FALSE.
        for (int i = 0; i < count; ++i)
          if (text && strcasecmp(w->items[i].c_str(), text) == 0) {
            w->selected = i;
            result = TRUE;
          }
        break;
      }
      default: result = 0; break;
    }
  }
  modelChanged();
  return result;
}

}  // namespace

// Returns 0 for a handle that is not in the model. The kind is copied out under the lock and
// steers the rest of the procedure.
LRESULT controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowKind kind;
  {
    ModelLock lock;
    Window* w = findWindow(window);
    if (!w) return 0;
    kind = w->kind;
    // Messages every control answers alike.
    switch (message) {
      case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wParam); return 0;
      case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
      case WM_DESTROY: return 0;
      default: break;
    }
  }
  // The text messages go along because a combo box's text is its selected entry, not the window's
  // own text.
  if (kind == WindowKind::kComboBox &&
      ((message >= CB_ADDSTRING && message <= CB_FINDSTRINGEXACT) || message == WM_GETTEXT ||
       message == WM_GETTEXTLENGTH || message == WM_SETTEXT))
    return comboProc(window, message, wParam, lParam);

  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      {
        ModelLock lock;
        Window* w = findWindow(window);
        if (!w) return FALSE;
        // Must come before the assignment, which may free the old storage or overwrite just a part
        // of it.
        if (holdsSecret(w)) wipeText(w);
        w->text = text ? text : "";
        // The caret may not stand behind the end of a shorter text; in an edit box it goes to the
        // end in any case.
        if (w->caret > w->text.size()) w->caret = w->text.size();
        if (kind == WindowKind::kEdit) w->caret = w->text.size();
      }
      modelChanged();
      // Sent for texts set by the program too, after the new text is in place, so the parent's
      // handler reads the new one.
      if (kind == WindowKind::kEdit) notifyParent(window, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      ModelLock lock;
      Window* w = findWindow(window);
      return w ? copyWindowText(w->text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam)) : 0;
    }
    case WM_GETTEXTLENGTH: {
      ModelLock lock;
      Window* w = findWindow(window);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case EM_SETLIMITTEXT: {
      ModelLock lock;
      Window* w = findWindow(window);
      // Sets the limit for later input; a text already in the box is not cut.
      if (w && kind == WindowKind::kEdit) w->limit = wParam == 0 ? 30000 : static_cast<int>(wParam);
      return 0;
    }
    case EM_GETLIMITTEXT: {
      ModelLock lock;
      Window* w = findWindow(window);
      return w && kind == WindowKind::kEdit ? w->limit : 0;
    }
    case BM_GETCHECK: {
      ModelLock lock;
      Window* w = findWindow(window);
      return w ? w->check : 0;
    }
    case BM_SETCHECK: {
      {
        ModelLock lock;
        Window* w = findWindow(window);
        if (!w || (kind != WindowKind::kCheckBox && kind != WindowKind::kRadioButton)) return 0;
        // Any value other than BST_CHECKED unchecks. The other radio buttons of the group are not
        // touched here, unlike in BM_CLICK.
        w->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      }
      modelChanged();
      return 0;
    }
    case BM_SETSTYLE: {
      {
        ModelLock lock;
        Window* w = findWindow(window);
        if (!w) return 0;
        // Replaces the button type in the low word and keeps the window bits above it, among them
        // WS_GROUP, which the group search in BM_CLICK relies on.
        w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      }
      modelChanged();
      return 0;
    }
    case BM_CLICK: {
      bool enabled;
      {
        ModelLock lock;
        Window* w = findWindow(window);
        if (!w) return 0;
        enabled = w->enabled;
        // Other check box styles keep their state and just report the click; their owner sets the
        // check.
        if (enabled && kind == WindowKind::kCheckBox && (w->style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
          w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      }
      if (!enabled) return 0;
      if (kind == WindowKind::kRadioButton) {
        // An automatic radio button checks itself and unchecks the others of its group.
        HWND parent = GetParent(window);
        std::vector<HWND> group;
        {
          ModelLock lock;
          Window* p = findWindow(parent);
          Window* self = findWindow(window);
          bool automatic = self && (self->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
          if (p && automatic) {
            auto& c = p->children;
            size_t at = 0;
            while (at < c.size() && c[at] != window) ++at;
            size_t begin = at;
            // Walks back to the nearest control with WS_GROUP, the button itself included, or to
            // the first child when there is none.
            while (begin > 0) {
              Window* cw = findWindow(c[begin]);
              if (cw && (cw->style & WS_GROUP)) break;
              --begin;
            }
            // Collects up to the next WS_GROUP; the test for i > begin keeps the group's own first
            // control from ending it. For radio buttons 105 (WS_GROUP), 106 and 107, an edit box
            // and then a button with WS_GROUP, a click on 107 gathers 105 to 107, passes over the
            // edit box and stops at the button.
            for (size_t i = begin; i < c.size(); ++i) {
              Window* cw = findWindow(c[i]);
              if (!cw || (i > begin && (cw->style & WS_GROUP))) break;
              if (cw->kind == WindowKind::kRadioButton) group.push_back(c[i]);
            }
            // The handles were found under this same lock, so the lookup cannot fail here.
            for (HWND h : group) findWindow(h)->check = h == window ? BST_CHECKED : BST_UNCHECKED;
          }
        }
      }
      modelChanged();
      // Comes after the check states are updated, so that the parent's handler sees the result of
      // the click.
      notifyParent(window, BN_CLICKED);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace winui
