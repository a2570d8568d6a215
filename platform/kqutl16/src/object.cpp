// WvObject, WvArray, WvSubString and WvString.
#include "kqutl16/object.h"

#include <cstdint>
#include <cstring>

#include "kqutl16/ram.h"

namespace {

// Byte-wise order of two byte ranges: memcmp over the common part, then the length.
int compareBytes(const char* a, size_t aLength, const char* b, size_t bLength) {
  // "hell" against "hello" has 4 common bytes that are equal, so the shorter one is lower and the
  // result is -1.
  size_t common = aLength < bLength ? aLength : bLength;
  // An empty range may have a null pointer, which memcmp must not be given even for zero bytes.
  int order = common ? std::memcmp(a, b, common) : 0;
  if (order != 0) return order < 0 ? -1 : 1;
  if (aLength == bLength) return 0;
  return aLength < bLength ? -1 : 1;
}

// The bytes of a WvSubString or a WvString; false for any other object.
bool bytesOf(const WvObject& object, const char** data, size_t* length) {
  if (const auto* sub = dynamic_cast<const WvSubString*>(&object)) {
    *data = sub->data();
    *length = sub->length();
    return true;
  }
  if (const auto* text = dynamic_cast<const WvString*>(&object)) {
    *data = text->text();
    *length = text->length();
    return true;
  }
  return false;
}

}  // namespace

// --- WvObject -----------------------------------------------------------------------
WvObject::~WvObject() = default;

// The fallback order is by address, so an object equals only itself. The integers are compared
// because < on pointers to unrelated objects has no specified result.
int WvObject::compare(const WvObject& other) const {
  const auto self = reinterpret_cast<uintptr_t>(this);
  const auto that = reinterpret_cast<uintptr_t>(&other);
  return self < that ? -1 : (self > that ? 1 : 0);
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers must test what new returns.
void* WvObject::operator new(size_t size) noexcept { return ramAlloc(size); }

void WvObject::operator delete(void* block) noexcept { ramFree(block); }

// --- WvArray ------------------------------------------------------------------------
WvArray::WvArray(int ownsContents) : ownsContents_(ownsContents) {}

WvArray::~WvArray() {
  if (ownsContents_) deleteContents();
  ramFree(items_);
}

// Returns 0 on success and 1 when the array cannot grow. After a 1 the array is unchanged and the
// object has not been taken over, so it is still the caller's to delete.
unsigned int WvArray::add(WvObject* object) {
  if (count_ == capacity_) {
    unsigned int grown = capacity_ ? capacity_ * 2 : 8;
    // Doubling an unsigned capacity can wrap to a smaller number, and that is refused before it
    // becomes a block size.
    if (grown <= capacity_) return 1;
    void* block = items_;
    if (ramResize(&block, static_cast<size_t>(grown) * sizeof(WvObject*)) != 0) return 1;
    items_ = static_cast<WvObject**>(block);
    capacity_ = grown;
  }
  items_[count_++] = object;
  return 0;
}

// Deletes the objects whatever ownsContents_ says. The block and its capacity stay, so the array
// can be filled again.
void WvArray::deleteContents() {
  // Taken out first, so that a destructor that looks at the array sees it empty.
  unsigned int n = count_;
  count_ = 0;
  for (unsigned int i = 0; i < n; ++i) delete items_[i];
}

// --- WvSubString --------------------------------------------------------------------
WvSubString::~WvSubString() = default;

int WvSubString::compare(const WvObject& other) const {
  const char* data = nullptr;
  size_t length = 0;
  // An object that is no text has no bytes to compare, so the address order decides.
  if (!bytesOf(other, &data, &length)) return WvObject::compare(other);
  return compareBytes(data_, length_, data, length);
}

// --- WvString -----------------------------------------------------------------------
WvString::~WvString() { ramFree(text_); }

// Appends exactly length bytes, embedded NULs included, and keeps a NUL after them. On failure it
// returns 1 with the text and its length as they were.
unsigned int WvString::concat(const char* data, size_t length) {
  if (length == 0) return 0;
  if (data == nullptr) return 1;
  // Guards the sum on the next line, which would otherwise wrap to a small size.
  if (length > static_cast<size_t>(-1) - length_ - 1) return 1;
  size_t needed = length_ + length + 1;
  // data may point into our own text, which a resize can move.
  const auto at = reinterpret_cast<uintptr_t>(data);
  const auto start = reinterpret_cast<uintptr_t>(text_);
  const bool ownBytes = text_ != nullptr && at >= start && at < start + capacity_;
  const size_t ownOffset = ownBytes ? static_cast<size_t>(data - text_) : 0;
  if (needed > capacity_) {
    // Doubles from 16 until the text fits: with a capacity of 16 and 40 bytes needed it goes 16,
    // 32, 64.
    size_t grown = capacity_ ? capacity_ : 16;
    while (grown < needed) grown = grown > static_cast<size_t>(-1) / 2 ? needed : grown * 2;
    void* block = text_;
    if (ramResize(&block, grown) != 0) return 1;
    text_ = static_cast<char*>(block);
    capacity_ = grown;
    // The old address may be stale after the resize; the offset into the text still holds.
    if (ownBytes) data = text_ + ownOffset;
  }
  std::memmove(text_ + length_, data, length);
  length_ += length;
  text_[length_] = '\0';
  return 0;
}

// A null text appends nothing and counts as success, while the form with a length returns 1 for
// null data unless the length is 0.
unsigned int WvString::concat(const char* text) {
  if (text == nullptr) return 0;
  return concat(text, std::strlen(text));
}

int WvString::compare(const WvObject& other) const {
  const char* data = nullptr;
  size_t length = 0;
  if (!bytesOf(other, &data, &length)) return WvObject::compare(other);
  return compareBytes(text(), length_, data, length);
}
