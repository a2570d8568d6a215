/*
 * Turns messages into length-prefixed frames and back, for both the library and the display.
 * encode builds a whole frame; on the other side FrameReader cuts the byte stream into payloads
 * and decodePayload parses one of them for a given receiver. Nothing in a frame names its fields,
 * so each read function must follow its write function in order and width. Numbers are copied as
 * they lie in memory, so both ends must share a byte order. Reading never stops at the first bad
 * value: Reader remembers the failure and the verdict falls at the end.
 */
#include "display_protocol.h"

#include <cstring>

namespace winui::displayprotocol {

namespace {

// Bounds both the tab list of a window and the page number of an input event, which therefore runs
// from 0 to 63.
constexpr size_t kMaxTabs = 64;

// Appends to a string owned by the caller, which must outlive the writer.
class Writer {
 public:
  explicit Writer(std::string* out) : out_(out) {}
  void bytes(const void* data, size_t size) { out_->append(static_cast<const char*>(data), size); }
  void u8(uint8_t v) { bytes(&v, 1); }
  void u32(uint32_t v) { bytes(&v, sizeof v); }
  void i32(int32_t v) { bytes(&v, sizeof v); }
  void u64(uint64_t v) { bytes(&v, sizeof v); }
  void i64(int64_t v) { bytes(&v, sizeof v); }
  // The size goes first and no terminator follows, so "OK" takes 4 + 2 bytes and embedded zero
  // bytes survive.
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  void handle(HWND h) { u64(reinterpret_cast<uintptr_t>(h)); }
  void rect(const RECT& r) {
    i32(r.left);
    i32(r.top);
    i32(r.right);
    i32(r.bottom);
  }

 private:
  std::string* out_;
};

// Every read checks the remaining size; after the first failure all reads fail.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  // Requires that every byte was used, so a payload with something left over is refused as well as
  // a short one.
  bool atEnd() const { return ok_ && used_ == size_; }
  void fail() { ok_ = false; }
  bool bytes(void* out, size_t n) {
    // used_ never exceeds size_, so the subtraction cannot wrap, whereas used_ + n could for a
    // large n.
    if (!ok_ || size_ - used_ < n) return ok_ = false;
    std::memcpy(out, data_ + used_, n);
    used_ += n;
    return true;
  }
  template <typename T>
  T get() {
    // After a failed read this stays zero, so callers may keep reading and test ok() once at the
    // end.
    T v{};
    bytes(&v, sizeof v);
    return v;
  }
  uint8_t u8() { return get<uint8_t>(); }
  uint32_t u32() { return get<uint32_t>(); }
  int32_t i32() { return get<int32_t>(); }
  uint64_t u64() { return get<uint64_t>(); }
  int64_t i64() { return get<int64_t>(); }
  int32_t coordinate() {
    int32_t v = i32();
    // The value is returned even when out of range; only the failure mark tells, so results count
    // only once ok() has been checked.
    if (v < -kMaxCoordinate || v > kMaxCoordinate) ok_ = false;
    return v;
  }
  // A count of at most max entries, each of which takes at least minBytes: a hostile
  // count cannot make the receiver reserve more than the frame could hold.
  size_t count(size_t max, size_t minBytes) {
    uint32_t n = u32();
    // With minBytes 4, a count of 100 needs 400 bytes left; with 399 it fails. The limit is tested
    // before the product, which keeps the multiplication small. Returning 0 keeps the callers'
    // loops from running.
    if (!ok_ || n > max || static_cast<size_t>(n) * minBytes > size_ - used_) {
      ok_ = false;
      return 0;
    }
    return n;
  }
  std::string text(size_t max = kMaxText) {
    // At one byte per character, count has already proved that n bytes remain, so the copy below
    // needs no check of its own.
    size_t n = count(max, 1);
    std::string s;
    if (!ok_) return s;
    s.assign(reinterpret_cast<const char*>(data_ + used_), n);
    used_ += n;
    return s;
  }
  bool flag() {
    uint8_t v = u8();
    // Only 0 and 1 are accepted; a 2 fails instead of passing as true.
    if (v > 1) ok_ = false;
    return v == 1;
  }
  // The handle travels as a plain 64-bit number and is not looked up or dereferenced here.
  HWND handle() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(u64())); }
  RECT rect() {
    RECT r{};
    r.left = coordinate();
    r.top = coordinate();
    r.right = coordinate();
    r.bottom = coordinate();
    // Empty rectangles pass, since right may equal left; inverted ones fail.
    if (r.right < r.left || r.bottom < r.top) ok_ = false;
    return r;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
  bool ok_ = true;
};

// Each flag is its own bit, and kFlagAll is their sum, 1 + 2 + 4 up to 512 = 1023. A new flag must
// be added there too, or readControl refuses every control that carries it.
constexpr uint32_t kFlagEnabled = 1, kFlagFocused = 2, kFlagDefault = 4, kFlagPassword = 8, kFlagChecked = 16,
                   kFlagMultiline = 32, kFlagCentered = 64, kFlagRightAligned = 128, kFlagDropped = 256,
                   kFlagOnPage = 512, kFlagAll = 1023;

void writeControl(Writer& w, const SceneControl& c) {
  w.handle(c.handle);
  w.i32(c.id);
  w.u8(static_cast<uint8_t>(c.kind));
  w.rect(c.rect);
  w.text(c.text);
  uint32_t flags = (c.enabled ? kFlagEnabled : 0) | (c.focused ? kFlagFocused : 0) | (c.isDefault ? kFlagDefault : 0) |
                   (c.password ? kFlagPassword : 0) | (c.checked ? kFlagChecked : 0) |
                   (c.multiline ? kFlagMultiline : 0) | (c.centered ? kFlagCentered : 0) |
                   (c.rightAligned ? kFlagRightAligned : 0) | (c.dropped ? kFlagDropped : 0) |
                   (c.onPage ? kFlagOnPage : 0);
  w.u32(flags);
  w.u64(c.caret);
  w.u32(static_cast<uint32_t>(c.items.size()));
  for (const std::string& item : c.items) w.text(item);
  w.i32(c.selected);
}

bool readControl(Reader& r, SceneControl* c) {
  c->handle = r.handle();
  c->id = r.i32();
  uint8_t kind = r.u8();
  // Kinds above kSceneComboBox are refused, so one added after it needs this bound moved.
  if (kind > kSceneComboBox) r.fail();
  c->kind = static_cast<SceneControlKind>(kind);
  c->rect = r.rect();
  c->text = r.text();
  uint32_t flags = r.u32();
  if (flags & ~static_cast<uint32_t>(kFlagAll)) r.fail();
  c->enabled = flags & kFlagEnabled;
  c->focused = flags & kFlagFocused;
  c->isDefault = flags & kFlagDefault;
  c->password = flags & kFlagPassword;
  c->checked = flags & kFlagChecked;
  c->multiline = flags & kFlagMultiline;
  c->centered = flags & kFlagCentered;
  c->rightAligned = flags & kFlagRightAligned;
  c->dropped = flags & kFlagDropped;
  c->onPage = flags & kFlagOnPage;
  uint64_t caret = r.u64();
  // The caret may stand behind the last byte: for "abc", 0 to 3 pass and 4 fails. This depends on
  // the text having been read first.
  if (caret > c->text.size()) r.fail();
  c->caret = static_cast<size_t>(caret);
  // Even an empty item takes 4 bytes for its size, which is the minimum passed here.
  size_t items = r.count(kMaxItems, 4);
  c->items.clear();
  for (size_t i = 0; i < items && r.ok(); ++i) c->items.push_back(r.text());
  c->selected = r.i32();
  // -1 stands for no selection; with an empty list it is the only value that passes.
  if (c->selected < -1 || (c->selected >= 0 && static_cast<size_t>(c->selected) >= c->items.size())) r.fail();
  return r.ok();
}

void writeWindow(Writer& w, const SceneWindow& sw) {
  w.handle(sw.handle);
  w.u8(static_cast<uint8_t>(sw.kind));
  w.rect(sw.rect);
  w.text(sw.caption);
  w.u32(static_cast<uint32_t>(sw.tabs.size()));
  for (const std::string& tab : sw.tabs) w.text(tab);
  w.i32(sw.activeTab);
  w.u8(sw.tabsFocused ? 1 : 0);
  w.rect(sw.pageArea);
  w.u8(sw.moreAbove ? 1 : 0);
  w.u8(sw.moreBelow ? 1 : 0);
  w.u32(sw.messageBoxStyle);
  w.u32(static_cast<uint32_t>(sw.controls.size()));
  for (const SceneControl& c : sw.controls) writeControl(w, c);
  w.text(sw.status);
  w.u8(sw.statusIsResult ? 1 : 0);
}

// Appends to tabs and controls without clearing them, so sw must be newly made, as it is in
// decodePayload.
bool readWindow(Reader& r, SceneWindow* sw) {
  sw->handle = r.handle();
  uint8_t kind = r.u8();
  if (kind > kSceneHelp) r.fail();
  sw->kind = static_cast<SceneWindowKind>(kind);
  sw->rect = r.rect();
  sw->caption = r.text();
  size_t tabs = r.count(kMaxTabs, 4);
  for (size_t i = 0; i < tabs && r.ok(); ++i) sw->tabs.push_back(r.text());
  sw->activeTab = r.i32();
  if (sw->activeTab < -1 || (sw->activeTab >= 0 && static_cast<size_t>(sw->activeTab) >= sw->tabs.size())) r.fail();
  sw->tabsFocused = r.flag();
  sw->pageArea = r.rect();
  sw->moreAbove = r.flag();
  sw->moreBelow = r.flag();
  sw->messageBoxStyle = r.u32();
  // The 53 bytes are 8 + 4 + 1 + 16 + 4 + 4 + 8 + 4 + 4, with empty text and no items. The smaller
  // 40 never refuses a valid count; each control's own reads catch the rest.
  size_t controls = r.count(kMaxControls, 40);  // a control takes at least 53 bytes
  for (size_t i = 0; i < controls && r.ok(); ++i) {
    SceneControl c;
    if (readControl(r, &c)) sw->controls.push_back(std::move(c));
  }
  sw->status = r.text();
  sw->statusIsResult = r.flag();
  return r.ok();
}

void writeModal(Writer& w, const ModalInfo& m) {
  w.u8(static_cast<uint8_t>(m.kind));
  w.handle(m.window);
  w.text(m.caption);
  w.text(m.text);
  w.u32(m.style);
  w.text(m.helpFile);
  w.u64(m.helpContext);
  w.u8(m.helpFound ? 1 : 0);
}

// Returns nothing: a bad field only marks the reader as failed, and decodePayload sees that
// through atEnd.
void readModal(Reader& r, ModalInfo* m) {
  uint8_t kind = r.u8();
  if (kind > kSceneHelp) r.fail();
  m->kind = static_cast<SceneWindowKind>(kind);
  m->window = r.handle();
  m->caption = r.text();
  m->text = r.text();
  m->style = r.u32();
  m->helpFile = r.text();
  m->helpContext = static_cast<ULONG_PTR>(r.u64());
  m->helpFound = r.flag();
}

bool validKey(int32_t key) {
  // Character keys are Unicode code points up to 0x10FFFF. The surrogates are left out because
  // they are no characters: 0xD7FF passes, 0xD800 does not.
  if (key >= 0x20 && key < 0x110000) return key < 0xD800 || key > 0xDFFF;
  return key == kKeyNone || (key >= kKeyTab && key <= kKeyF6);
}

// What a display may send: what a person does (keys, clicks, a choice from an open list,
// a tab, a paste); never the scripted events of the tests, nor kInvoke (code does not
// travel).
bool validInputType(uint8_t type) {
  switch (type) {
    case InputEvent::kKey:
    case InputEvent::kMouse:
    case InputEvent::kPickEntry:
    case InputEvent::kSelectPage:
    case InputEvent::kPaste: return true;
    default: return false;
  }
}

// Writes every field whatever the event type, so all input messages share one layout and readInput
// needs no cases.
void writeInput(Writer& w, const InputEvent& e) {
  w.u8(static_cast<uint8_t>(e.type));
  w.i32(e.key);
  w.u32(e.modifiers);
  w.i32(e.x);
  w.i32(e.y);
  w.i64(e.caret);
  w.i32(e.width);
  w.i32(e.height);
  w.i32(e.controlId);
  w.text(e.text);
  w.i32(e.page);
}

// Fields that the event type does not use are checked too, so a key event must also carry a valid
// page and caret.
void readInput(Reader& r, InputEvent* e) {
  uint8_t type = r.u8();
  if (!validInputType(type)) r.fail();
  e->type = static_cast<InputEvent::Type>(type);
  e->key = r.i32();
  if (!validKey(e->key)) r.fail();
  e->modifiers = r.u32();
  if (e->modifiers & ~static_cast<unsigned>(kModShift | kModAlt | kModCtrl)) r.fail();
  e->x = r.coordinate();
  e->y = r.coordinate();
  int64_t caret = r.i64();
  // -1 is the one negative caret allowed. The upper bound also makes the narrowing to long below
  // lossless.
  if (caret < -1 || caret > static_cast<int64_t>(kMaxText)) r.fail();
  e->caret = static_cast<long>(caret);
  e->width = r.coordinate();
  e->height = r.coordinate();
  if (e->width < 0 || e->height < 0) r.fail();
  e->controlId = r.i32();
  e->text = r.text();
  e->page = r.i32();
  if (e->page < 0 || e->page >= static_cast<int>(kMaxTabs)) r.fail();
}

}  // namespace

// Gives each kind one direction, so neither side can be handed a message meant for the other. A
// value outside the enumeration falls through to false.
bool accepts(Side receiver, Kind kind) {
  switch (kind) {
    case Kind::kHello:
    case Kind::kInput:
    case Kind::kFrameShown: return receiver == Side::kLibrary;
    case Kind::kHost:
    case Kind::kRender:
    case Kind::kModalStarted:
    case Kind::kModalEnded:
    case Kind::kStatus:
    case Kind::kBeep: return receiver == Side::kDisplay;
  }
  return false;
}

std::string encode(const Message& m) {
  // Reserves room for the length, which is known only once the payload is written and is filled in
  // at the end.
  std::string out(4, '\0');
  Writer w(&out);
  w.u8(static_cast<uint8_t>(m.kind));
  switch (m.kind) {
    case Kind::kHello:
      w.u32(m.version);
      w.u8(m.ok ? 1 : 0);
      w.text(m.text);
      break;
    case Kind::kInput: writeInput(w, m.input); break;
    case Kind::kFrameShown: w.u32(m.serial); break;
    case Kind::kHost: w.u64(m.window); break;
    case Kind::kRender:
      w.u32(m.serial);
      w.i32(m.scene.width);
      w.i32(m.scene.height);
      w.u32(static_cast<uint32_t>(m.scene.windows.size()));
      for (const SceneWindow& sw : m.scene.windows) writeWindow(w, sw);
      break;
    case Kind::kModalStarted: writeModal(w, m.modal); break;
    case Kind::kModalEnded:
      writeModal(w, m.modal);
      w.i64(m.result);
      break;
    case Kind::kStatus:
      w.u64(m.window);
      w.text(m.text);
      break;
    case Kind::kBeep: break;
  }
  // The length leaves out its own 4 bytes but counts the kind byte: a kBeep frame is 5 bytes long
  // with length 1.
  uint32_t length = static_cast<uint32_t>(out.size() - 4);
  std::memcpy(out.data(), &length, 4);
  return out;
}

// On false, m may be partly overwritten and must be discarded. On success only the fields of the
// decoded kind are set; the others keep their earlier values.
bool decodePayload(Side receiver, const uint8_t* data, size_t size, Message* m) {
  if (!data || size == 0 || size > kMaxFrame) return false;
  Reader r(data, size);
  uint8_t kind = r.u8();
  m->kind = static_cast<Kind>(kind);
  // Checked before the switch, so a number in the gap, such as 4 or 9, is refused. A new kind must
  // be added here as well as in accepts.
  bool known = (kind >= 1 && kind <= 3) || (kind >= 10 && kind <= 15);
  if (!known || !accepts(receiver, m->kind)) return false;
  switch (m->kind) {
    case Kind::kHello:
      m->version = r.u32();
      m->ok = r.flag();
      m->text = r.text();
      break;
    case Kind::kInput: readInput(r, &m->input); break;
    case Kind::kFrameShown: m->serial = r.u32(); break;
    case Kind::kHost: m->window = r.u64(); break;
    case Kind::kRender: {
      m->serial = r.u32();
      m->scene.width = r.coordinate();
      m->scene.height = r.coordinate();
      if (m->scene.width < 0 || m->scene.height < 0) r.fail();
      // Even a window with empty texts and lists takes more than 40 bytes, so this minimum refuses
      // no valid count.
      size_t windows = r.count(kMaxWindows, 40);
      m->scene.windows.clear();
      for (size_t i = 0; i < windows && r.ok(); ++i) {
        SceneWindow sw;
        if (readWindow(r, &sw)) m->scene.windows.push_back(std::move(sw));
      }
      break;
    }
    case Kind::kModalStarted: readModal(r, &m->modal); break;
    case Kind::kModalEnded:
      readModal(r, &m->modal);
      m->result = r.i64();
      break;
    case Kind::kStatus:
      m->window = r.u64();
      m->text = r.text();
      break;
    case Kind::kBeep: break;
  }
  // Covers both a failed read anywhere above and leftover bytes, so a kBeep with one extra byte is
  // refused.
  return r.atEnd();
}

void FrameReader::feed(const void* data, size_t size) {
  // Drop what was consumed before growing, so the buffer stays one frame long.
  if (consumed_ > 0 && consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > (1u << 16)) {
    // Erasing from the front moves the remaining bytes, so it waits until more than 65536 bytes
    // are consumed instead of happening on every feed.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(static_cast<const char*>(data), size);
}

// Returns 1 with a payload, 0 when more bytes are needed and -1 for an impossible length. One feed
// can complete several frames, so call it until it stops returning 1.
int FrameReader::next(std::string* payload) {
  if (buffer_.size() - consumed_ < 4) return 0;
  uint32_t length = 0;
  std::memcpy(&length, buffer_.data() + consumed_, 4);
  // Nothing is consumed here, so every later call returns -1 too: without a valid length the start
  // of the next frame cannot be found.
  if (length == 0 || length > kMaxFrame) return -1;
  // With length 10 and only 7 payload bytes buffered, nothing is consumed, and the prefix is read
  // again after the next feed.
  if (buffer_.size() - consumed_ - 4 < length) return 0;
  payload->assign(buffer_, consumed_ + 4, length);
  consumed_ += 4 + length;
  return 1;
}

}  // namespace winui::displayprotocol
