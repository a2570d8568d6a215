// WvObject, the root of the utility library's class family, and its containers.
//
// Objects of the family are allocated with the utility library's allocator: their
// operator new returns null when memory runs out (the new-expression then yields null
// and runs no constructor) and their operator delete is ramFree. Not thread-safe:
// an object is used by one thread at a time.
#pragma once
#include <cstddef>
#include "kqutl16/export.h"

class KQ_API WvObject {
 public:
  WvObject() = default;
  virtual ~WvObject();
  // Orders two objects; the base compares addresses (-1, 0, 1).
  virtual int compare(const WvObject& other) const;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
};

// A growable array of object pointers. With ownsContents set, the array deletes its
// objects when it is destroyed.
class KQ_API WvArray : public WvObject {
 public:
  explicit WvArray(int ownsContents = 0);
  ~WvArray() override;
  WvArray(const WvArray&) = delete;  // the slots are owned: no shallow copies
  WvArray& operator=(const WvArray&) = delete;
  // Appends; 0 on success, 1 when out of memory (the object is not taken then).
  unsigned int add(WvObject* object);
  unsigned int count() const { return count_; }
  WvObject* at(unsigned int index) const { return index < count_ ? items_[index] : nullptr; }
  // Deletes every object and empties the array.
  void deleteContents();
  // Empties the array without deleting the objects.
  void removeAll() { count_ = 0; }

 private:
  WvObject** items_ = nullptr;
  unsigned int count_ = 0;
  unsigned int capacity_ = 0;
  int ownsContents_ = 0;
};

// Texts: a non-owning view of bytes (not NUL-terminated), and an owning text.
class KQ_API WvSubString : public WvObject {
 public:
  WvSubString() = default;
  WvSubString(const char* data, size_t length) : data_(data), length_(length) {}
  ~WvSubString() override;
  const char* data() const { return data_; }
  size_t length() const { return length_; }
  // Byte-wise order (memcmp, then length) against another WvSubString or WvString.
  int compare(const WvObject& other) const override;

 private:
  const char* data_ = nullptr;
  size_t length_ = 0;
};

class KQ_API WvString : public WvObject {
 public:
  WvString() = default;
  ~WvString() override;
  WvString(const WvString&) = delete;
  WvString& operator=(const WvString&) = delete;
  // Appends bytes; 0 on success, 1 when out of memory (the text is unchanged then).
  unsigned int concat(const char* data, size_t length);
  unsigned int concat(const char* text);
  // The text, NUL-terminated (the empty text when nothing was added).
  const char* text() const { return text_ ? text_ : ""; }
  size_t length() const { return length_; }
  int compare(const WvObject& other) const override;

 private:
  char* text_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};
