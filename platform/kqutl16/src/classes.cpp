// WvSemaphore, WvSort and WvTmpFile (their default constructors belong to the setup
// library).
#include "kqutl16/classes.h"

#include <unistd.h>

#include <algorithm>

WvSemaphore::WvSemaphore(const char* name, void* attributes) : name_(name), attributes_(attributes) {}

WvSemaphore::~WvSemaphore() = default;

WvSort::WvSort(int descending) : descending_(descending) {}

WvSort::~WvSort() = default;

void WvSort::sort(WvObject** items, size_t count) const {
  if (items == nullptr || count < 2) return;
  // Null pointers sort first. A heap sort stays inside the array even when an object's
  // compare is not a consistent order.
  auto less = [this](const WvObject* a, const WvObject* b) {
    if (a == nullptr || b == nullptr) {
      bool order = a == nullptr && b != nullptr;
      return descending_ ? (b == nullptr && a != nullptr) : order;
    }
    int order = a->compare(*b);
    return descending_ ? order > 0 : order < 0;
  };
  std::make_heap(items, items + count, less);
  std::sort_heap(items, items + count, less);
}

WvTmpFile::WvTmpFile(unsigned int bufferSize, int flags) : bufferSize_(bufferSize), flags_(flags) {}

WvTmpFile::~WvTmpFile() {
  if (fd_ >= 0) close(fd_);
}
