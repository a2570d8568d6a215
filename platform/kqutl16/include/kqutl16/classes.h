// Further classes of the utility library that the setup library's exports refer to.
// Each is a plain member of the WvObject family; not thread-safe unless stated.
#pragma once
#include <cstddef>
#include "kqutl16/object.h"

// A counting semaphore (name and initial state are optional).
class KQ_API WvSemaphore : public WvObject {
 public:
  WvSemaphore();  // the (null, null) form; defined and exported by the setup library
  WvSemaphore(const char* name, void* attributes);
  ~WvSemaphore() override;
  const char* name() const { return name_; }

 private:
  const char* name_;
  void* attributes_;
};

// A sorter of object pointers by WvObject::compare.
class KQ_API WvSort : public WvObject {
 public:
  WvSort();  // the (0) form; defined and exported by the setup library
  explicit WvSort(int descending);
  ~WvSort() override;
  // Sorts count pointers in place.
  void sort(WvObject** items, size_t count) const;
  int descending() const { return descending_; }

 private:
  int descending_;
};

// A temporary file, created when first written and removed when the object dies.
class KQ_API WvTmpFile : public WvObject {
 public:
  WvTmpFile();  // the (0x8000, 0) form; defined and exported by the setup library
  WvTmpFile(unsigned int bufferSize, int flags);
  ~WvTmpFile() override;
  unsigned int bufferSize() const { return bufferSize_; }
  int flags() const { return flags_; }

 private:
  unsigned int bufferSize_;
  int flags_;
  int fd_ = -1;
};

// Maps a dynamically loaded library's entry points by index. The setup library
// compiles and exports setMaxDLLEntries and getDLLEntryPoint.
class KQ_API UtlLibCallMapper {
 public:
  void** entryPoints = nullptr;
  unsigned int maxEntries = 0;  // the highest valid index
  void* dllHandle = nullptr;    // null until the library is loaded

 protected:
  // 1 and no change when the library is loaded; otherwise stores max and returns 0.
  WvStatus setMaxDLLEntries(unsigned int max);
  // Null when the library is not loaded or index > maxEntries; else entryPoints[index].
  void* getDLLEntryPoint(unsigned int index);
};
