/*
 * Keeps windows in reusable slots and hands out handles built from a slot index and a generation,
 * so a handle to a destroyed window stops matching. Windows refer to each other by handle, and
 * walks up the parents look up each step anew. The modal stack has a mutex of its own, so its
 * functions need no ModelLock.
 */
#include "window_model.h"

#include <algorithm>
#include <atomic>

#include "display_registry.h"
#include "handles.h"

namespace winui {

WindowTable& WindowTable::instance() {
  static WindowTable* table = new WindowTable;  // lives until the process ends
  return *table;
}

HWND WindowTable::add(std::unique_ptr<Window> window) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (slots_.size() >= kHandleIndexMask) return nullptr;
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  HWND handle = static_cast<HWND>(makeHandle(kHandleTagWindow, slot.generation, index));
  window->handle = handle;
  slot.window = std::move(window);
  return handle;
}

Window* WindowTable::find(HWND handle) {
  uint32_t generation, index;
  if (!splitHandle(handle, kHandleTagWindow, &generation, &index)) return nullptr;
  if (index >= slots_.size()) return nullptr;
  Slot& slot = slots_[index];
  if (slot.generation != generation || !slot.window) return nullptr;
  return slot.window.get();
}

void WindowTable::remove(HWND handle) {
  uint32_t generation, index;
  if (!splitHandle(handle, kHandleTagWindow, &generation, &index)) return;
  if (index >= slots_.size() || slots_[index].generation != generation) return;
  Slot& slot = slots_[index];
  slot.window.reset();
  // The generation changes before the slot is offered again: after 1 the next window there gets 2,
  // and find refuses the old handle. The wrap skips 0.
  slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
  freeSlots_.push_back(index);
}

Window* owningDialog(Window* window) {
  while (window && window->kind != WindowKind::kDialog && window->kind != WindowKind::kSheet)
    window = findWindow(window->parent);
  return window;
}

RECT screenRect(Window* window) {
  RECT r = window->rect;
  for (Window* p = findWindow(window->parent); p; p = findWindow(p->parent)) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

void wipeText(Window* w) {
  // Growing to the capacity brings the leftover bytes within reach without reallocating. The
  // volatile writes keep the compiler from dropping stores to text that is cleared right after.
  w->text.resize(w->text.capacity());
  for (char& c : w->text) *static_cast<volatile char*>(&c) = '\0';
  w->text.clear();
}

void modelChanged() {
  if (Display* display = displayForWake()) display->wake();
}

namespace {
std::mutex modalMutex;
std::vector<HWND>& stack() {
  static std::vector<HWND>* s = new std::vector<HWND>;
  return *s;
}
}  // namespace

std::vector<HWND> modalStack() {
  std::lock_guard<std::mutex> lock(modalMutex);
  return stack();
}

void pushModal(HWND window) {
  std::lock_guard<std::mutex> lock(modalMutex);
  stack().push_back(window);
}

// Removes the window wherever it stands in the stack, not just at the top.
void popModal(HWND window) {
  std::lock_guard<std::mutex> lock(modalMutex);
  auto& s = stack();
  s.erase(std::remove(s.begin(), s.end(), window), s.end());
}

HWND topModal() {
  std::lock_guard<std::mutex> lock(modalMutex);
  return stack().empty() ? nullptr : stack().back();
}

}  // namespace winui
