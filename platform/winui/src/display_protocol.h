// The protocol between the dialog manager and the desktop display process.
//
// The library's side (process_display.cpp) sends what a modal loop shows: scenes, the
// start and end of modal loops, status results, beeps, and once the host's window to
// stay above. The display process (hyvsetup-gui) answers with its readiness (or why it
// cannot show anything), the user's input events, and the serial of each scene once it
// is on the screen. Both ends run on one machine and share one private socket pair.
//
// A frame is a 32-bit length (native byte order) followed by that many bytes: one byte of
// message kind, then the message's fields. Texts are a 32-bit length and the bytes;
// lists a 32-bit count and the entries. The decoder is strict and bounded: a frame
// longer than kMaxFrame, a count or length over its bound, an enumeration value out of
// range, trailing bytes or a message the receiving side does not accept all make the
// frame invalid, and the receiver drops its peer. Nothing is ever read past a buffer.
//
// Plain functions and data; no state is shared between threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "winui/display.h"

namespace winui::displayprotocol {

constexpr uint32_t kVersion = 1;
constexpr size_t kMaxFrame = 4u << 20;   // a whole scene of many windows fits easily
constexpr size_t kMaxText = 1u << 20;    // a help topic is the longest text
constexpr size_t kMaxItems = 10000;      // entries of one combo box
constexpr size_t kMaxControls = 2000;    // controls of one window
constexpr size_t kMaxWindows = 64;       // windows of one scene
constexpr int kMaxCoordinate = 100000;   // cells; rectangles and sizes stay within

enum class Kind : uint8_t {
  // display -> library
  kHello = 1,       // version, ok; when not ok, the reason (the display cannot be opened)
  kInput = 2,       // what a person did: kKey, kMouse, kPickEntry, kSelectPage, kPaste
  kFrameShown = 3,  // serial: the scene of that serial is drawn
  // library -> display
  kHost = 10,        // window: the host's X window to stay above (0: none)
  kRender = 11,      // serial, scene
  kModalStarted = 12,  // modal
  kModalEnded = 13,    // modal, result
  kStatus = 14,        // window, text
  kBeep = 15,
};

struct Message {
  Kind kind = Kind::kBeep;
  uint32_t version = kVersion;  // kHello
  bool ok = true;               // kHello
  std::string text;             // kHello: the reason; kStatus: the text
  uint64_t window = 0;          // kHost: X window; kStatus: the dialog manager's handle
  uint32_t serial = 0;          // kRender, kFrameShown
  Scene scene;                  // kRender
  ModalInfo modal;              // kModalStarted, kModalEnded
  int64_t result = 0;           // kModalEnded
  InputEvent input;             // kInput
};

enum class Side { kLibrary, kDisplay };

// True when side may receive a message of this kind.
bool accepts(Side receiver, Kind kind);

// The whole frame of message: length prefix and payload.
std::string encode(const Message& message);

// Decodes one payload (the bytes after the length prefix) as received by receiver.
// False, with *message unspecified, for anything the encoder would not have made.
bool decodePayload(Side receiver, const uint8_t* data, size_t size, Message* message);

// Cuts a byte stream into frames. feed() appends received bytes; next() gives the
// payload of the next whole frame (1), says that more bytes are needed (0), or that the
// stream is broken (-1: a length over kMaxFrame; nothing after it can be trusted).
class FrameReader {
 public:
  void feed(const void* data, size_t size);
  int next(std::string* payload);
  bool empty() const { return buffer_.size() == consumed_; }

 private:
  std::string buffer_;
  size_t consumed_ = 0;
};

}  // namespace winui::displayprotocol
