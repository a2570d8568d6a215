/*
 * Checks the display protocol's encoder, payload decoder and stream cutter against each other,
 * without a socket or a second process. sampleScene builds a valid scene, everyKind pairs it and
 * the other messages with the side that may receive them, and the tests pass these through encode
 * and decodePayload. Frames are then cut short, lengthened or given values out of range, which the
 * decoder must refuse. The last test joins the frames into one stream and has FrameReader part
 * them again.
 */
#include "display_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace winui::displayprotocol {
namespace {

// The range tests copy this scene and spoil one value, so it must be valid as a whole. They
// address the controls by index: 0 is the edit box, 1 the combo box, 2 the button.
Scene sampleScene() {
  Scene scene;
  scene.width = 80;
  scene.height = 24;
  SceneWindow sheet;
  sheet.handle = reinterpret_cast<HWND>(uintptr_t{0x10001});
  sheet.kind = kSceneSheet;
  sheet.rect = RECT{0, 0, 80, 24};
  sheet.caption = "HYV Data Source Setup";
  sheet.tabs = {"General", "Advanced", "Bind", "About"};
  sheet.activeTab = 1;
  sheet.tabsFocused = true;
  sheet.pageArea = RECT{1, 2, 79, 20};
  sheet.moreBelow = true;
  sheet.status = "Saved to /tmp/odbc.ini";
  sheet.statusIsResult = true;
  SceneControl edit;
  edit.handle = reinterpret_cast<HWND>(uintptr_t{0x10002});
  edit.id = 1002;
  edit.kind = kSceneEdit;
  edit.rect = RECT{20, 4, 60, 5};
  edit.text = "Zürich";
  // In UTF-8 the text is 7 bytes, the ü taking two, so offset 3 falls between ü and r and not
  // inside a character.
  edit.caret = 3;
  edit.focused = true;
  edit.onPage = true;
  SceneControl combo;
  combo.id = 1010;
  combo.kind = kSceneComboBox;
  combo.items = {"15", "31"};
  combo.selected = 1;
  combo.dropped = true;
  combo.enabled = false;
  SceneControl ok;
  ok.kind = kSceneButton;
  ok.text = "OK";
  ok.isDefault = true;
  sheet.controls = {edit, combo, ok};
  SceneWindow box;
  box.kind = kSceneMessageBox;
  box.caption = "Setup";
  box.messageBoxStyle = 0x24;
  scene.windows = {sheet, box};
  return scene;
}

// The receiver is the one side whose decoder must take the message; the other side must refuse the
// same bytes.
struct Case {
  const char* name;
  Side receiver;
  Message message;
};

// Covers each Kind by hand, kInput in four forms. A new kind must be added here, or the round
// trip, cut and stream tests pass without it.
std::vector<Case> everyKind() {
  std::vector<Case> cases;
  Message m;
  m.kind = Kind::kHello;
  m.ok = false;
  m.text = "cannot open display :99";
  cases.push_back({"hello", Side::kLibrary, m});
  m = Message{};
  m.kind = Kind::kInput;
  m.input.type = InputEvent::kMouse;
  m.input.x = 22;
  m.input.y = 4;
  m.input.caret = 2;
  cases.push_back({"input mouse", Side::kLibrary, m});
  m.input = InputEvent{};
  m.input.type = InputEvent::kKey;
  m.input.key = 'd';
  m.input.modifiers = kModAlt;
  cases.push_back({"input key", Side::kLibrary, m});
  m.input = InputEvent{};
  m.input.type = InputEvent::kPaste;
  m.input.text = "pasted text";
  cases.push_back({"input paste", Side::kLibrary, m});
  m.input = InputEvent{};
  m.input.type = InputEvent::kSelectPage;
  m.input.page = 3;
  cases.push_back({"input page", Side::kLibrary, m});
  m = Message{};
  m.kind = Kind::kFrameShown;
  m.serial = 77;
  cases.push_back({"frame shown", Side::kLibrary, m});
  m = Message{};
  m.kind = Kind::kHost;
  m.window = 0x2a00007;
  cases.push_back({"host", Side::kDisplay, m});
  m = Message{};
  m.kind = Kind::kRender;
  m.serial = 5;
  m.scene = sampleScene();
  cases.push_back({"render", Side::kDisplay, m});
  m = Message{};
  m.kind = Kind::kModalStarted;
  m.modal.kind = kSceneHelp;
  m.modal.caption = "Help";
  m.modal.text = "General page help";
  m.modal.helpFile = "hyvsetup.HLP";
  m.modal.helpContext = 1001;
  m.modal.helpFound = true;
  cases.push_back({"modal started", Side::kDisplay, m});
  // The message is not reset here: kModalEnded carries the modal as well, so it keeps the help
  // modal set above and adds a negative result.
  m.kind = Kind::kModalEnded;
  m.result = -1;
  cases.push_back({"modal ended", Side::kDisplay, m});
  m = Message{};
  m.kind = Kind::kStatus;
  m.window = 0x10001;
  m.text = "Connection established";
  cases.push_back({"status", Side::kDisplay, m});
  m = Message{};
  m.kind = Kind::kBeep;
  cases.push_back({"beep", Side::kDisplay, m});
  return cases;
}

// Skips the 4-byte length prefix. The pointer is into the frame's own storage, so the string must
// outlive it.
const uint8_t* payloadOf(const std::string& frame) { return reinterpret_cast<const uint8_t*>(frame.data()) + 4; }

TEST(DisplayProtocol, EveryKindSurvivesTheTripAndOnlyItsReceiverTakesIt) {
  for (const Case& c : everyKind()) {
    SCOPED_TRACE(c.name);
    std::string frame = encode(c.message);
    uint32_t length;
    std::memcpy(&length, frame.data(), 4);
    // This must stop the test on failure, because length is the size handed to the decoder below;
    // too large a value would let it read past the string.
    ASSERT_EQ(length, frame.size() - 4);
    Message back;
    ASSERT_TRUE(decodePayload(c.receiver, payloadOf(frame), length, &back));
    EXPECT_EQ(back.kind, c.message.kind);
    // Comparing encodings spares an equality operator for every type, but a field that encode left
    // out would go unnoticed; the next test therefore compares scene values directly.
    EXPECT_EQ(encode(back), frame);  // every field came back as it was sent
    Side other = c.receiver == Side::kLibrary ? Side::kDisplay : Side::kLibrary;
    // The bytes were accepted just before, so only the direction can be the reason for this
    // refusal.
    EXPECT_FALSE(decodePayload(other, payloadOf(frame), length, &back));
  }
}

TEST(DisplayProtocol, TheSceneArrivesFieldByField) {
  Message m;
  m.kind = Kind::kRender;
  m.scene = sampleScene();
  std::string frame = encode(m);
  Message back;
  ASSERT_TRUE(decodePayload(Side::kDisplay, payloadOf(frame), frame.size() - 4, &back));
  ASSERT_EQ(back.scene.windows.size(), 2u);
  const SceneWindow& sheet = back.scene.windows[0];
  EXPECT_EQ(sheet.caption, "HYV Data Source Setup");
  EXPECT_EQ(sheet.tabs[3], "About");
  EXPECT_EQ(sheet.activeTab, 1);
  EXPECT_TRUE(sheet.statusIsResult);
  EXPECT_TRUE(sheet.tabsFocused);
  EXPECT_EQ(sheet.pageArea.bottom, 20);
  // Only moreBelow was set, so this pair would show the two flags being swapped.
  EXPECT_FALSE(sheet.moreAbove);
  EXPECT_TRUE(sheet.moreBelow);
  ASSERT_EQ(sheet.controls.size(), 3u);
  EXPECT_EQ(sheet.controls[0].text, "Zürich");
  EXPECT_EQ(sheet.controls[0].caret, 3u);
  EXPECT_TRUE(sheet.controls[0].focused);
  EXPECT_TRUE(sheet.controls[0].onPage);
  EXPECT_FALSE(sheet.controls[2].onPage);
  EXPECT_EQ(sheet.controls[0].rect.right, 60);
  EXPECT_FALSE(sheet.controls[1].enabled);
  EXPECT_TRUE(sheet.controls[1].dropped);
  EXPECT_EQ(sheet.controls[1].items[1], "31");
  EXPECT_TRUE(sheet.controls[2].isDefault);
  EXPECT_EQ(back.scene.windows[1].messageBoxStyle, 0x24u);
}

TEST(DisplayProtocol, EveryCutAndEveryTrailingByteIsRefused) {
  for (const Case& c : everyKind()) {
    SCOPED_TRACE(c.name);
    std::string frame = encode(c.message);
    std::string payload = frame.substr(4);
    Message back;
    // Tries each proper prefix, from no bytes at all up to one byte short. A beep is a lone kind
    // byte, so its only cut is the empty payload.
    for (size_t n = 0; n < payload.size(); ++n)
      ASSERT_FALSE(decodePayload(c.receiver, reinterpret_cast<const uint8_t*>(payload.data()), n, &back)) << n;
    payload.push_back('\0');
    EXPECT_FALSE(decodePayload(c.receiver, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), &back));
  }
}

// Hostile values at known places of an otherwise valid frame.
TEST(DisplayProtocol, ValuesOutOfRangeAreRefused) {
  // Depends on encode writing the event as it is given, so that the refusal comes from the
  // decoder.
  auto inputFrame = [](const InputEvent& e) {
    Message m;
    m.kind = Kind::kInput;
    m.input = e;
    return encode(m);
  };
  auto refused = [](Side side, const std::string& frame) {
    Message back;
    return !decodePayload(side, payloadOf(frame), frame.size() - 4, &back);
  };
  InputEvent invoke;
  // This type calls a function object held in the event, which cannot cross to another process;
  // the scripted event below is likewise a type the library does not accept from the display.
  invoke.type = InputEvent::kInvoke;
  InputEvent scripted;
  scripted.type = InputEvent::kTypeText;
  scripted.controlId = 1002;
  scripted.text = "typed by a script";
  InputEvent surrogate;
  // The first UTF-16 surrogate, a code point that stands for no character.
  surrogate.key = 0xD800;
  InputEvent badKey;
  badKey.key = kKeyF6 + 1;
  InputEvent badModifier;
  badModifier.modifiers = 8;
  InputEvent badCaret;
  badCaret.caret = -2;
  InputEvent badPage;
  badPage.type = InputEvent::kSelectPage;
  badPage.page = -1;
  for (const InputEvent& e : {invoke, scripted, surrogate, badKey, badModifier, badCaret, badPage})
    EXPECT_TRUE(refused(Side::kLibrary, inputFrame(e)));

  auto renderFrame = [](const Scene& scene) {
    Message m;
    m.kind = Kind::kRender;
    m.scene = scene;
    return encode(m);
  };
  Scene caretPastText = sampleScene();
  caretPastText.windows[0].controls[0].caret = 100;
  Scene selectedPastItems = sampleScene();
  // Two items make 1 the last valid index, so 2 is the first one refused; the four tabs below make
  // 4 the same boundary.
  selectedPastItems.windows[0].controls[1].selected = 2;
  Scene tabPastTabs = sampleScene();
  tabPastTabs.windows[0].activeTab = 4;
  Scene invertedRect = sampleScene();
  invertedRect.windows[0].controls[0].rect = RECT{10, 5, 9, 6};
  Scene farAway = sampleScene();
  farAway.windows[0].rect.right = kMaxCoordinate + 1;
  Scene badKind = sampleScene();
  // Holds only while kSceneComboBox is the last control kind; one added after it would make this
  // value valid.
  badKind.windows[0].controls[0].kind = static_cast<SceneControlKind>(kSceneComboBox + 1);
  for (const Scene& s : {caretPastText, selectedPastItems, tabPastTabs, invertedRect, farAway, badKind})
    EXPECT_TRUE(refused(Side::kDisplay, renderFrame(s)));

  // A count far beyond what the frame holds is refused before anything is reserved.
  std::string huge = renderFrame(Scene{});
  uint32_t count = 0xFFFFFFFF;
  // The count starts at byte 17: 4 of length prefix, 1 of kind, 4 of serial and 8 of scene data
  // before it. The frame keeps its size, so the prefix still fits.
  std::memcpy(huge.data() + 4 + 1 + 4 + 8, &count, 4);
  EXPECT_TRUE(refused(Side::kDisplay, huge));
  // Unknown kinds and a flag byte other than 0 or 1.
  for (uint8_t kind : {0, 4, 9, 16, 255}) {
    // refused skips the four zero bytes, leaving the kind as the whole payload. The values lie
    // outside the ranges in use, 1 to 3 and 10 to 15.
    std::string frame = std::string(4, '\0') + static_cast<char>(kind);
    EXPECT_TRUE(refused(Side::kLibrary, frame) && refused(Side::kDisplay, frame)) << int(kind);
  }
  Message hello;
  hello.kind = Kind::kHello;
  std::string frame = encode(hello);
  // Byte 9 is the ok flag, after the length prefix, the kind and the 4-byte version.
  frame[4 + 1 + 4] = 2;
  EXPECT_TRUE(refused(Side::kLibrary, frame));
}

TEST(DisplayProtocol, FrameReaderCutsAStreamFedByteByByte) {
  std::string stream;
  std::vector<std::string> frames;
  for (const Case& c : everyKind()) {
    frames.push_back(encode(c.message));
    stream += frames.back();
  }
  FrameReader reader;
  std::vector<std::string> payloads;
  // Single bytes split even the length prefixes, so next must answer 0 until the last byte of a
  // frame is in.
  for (char byte : stream) {
    reader.feed(&byte, 1);
    std::string payload;
    int got;
    while ((got = reader.next(&payload)) == 1) payloads.push_back(payload);
    ASSERT_EQ(got, 0);
  }
  ASSERT_EQ(payloads.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(payloads[i], frames[i].substr(4));
  EXPECT_TRUE(reader.empty());

  // A zero length is broken too, as a payload holds at least its kind byte. The verdict must come
  // from the four length bytes alone, without waiting for a payload.
  for (uint32_t length : {uint32_t{0}, static_cast<uint32_t>(kMaxFrame + 1), uint32_t{0xFFFFFFFF}}) {
    FrameReader broken;
    broken.feed(&length, 4);
    std::string payload;
    EXPECT_EQ(broken.next(&payload), -1) << length;
  }
}

}  // namespace
}  // namespace winui::displayprotocol
