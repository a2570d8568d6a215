/*
 * Checks the connection record, the workstation name, the profile callback and the loading of the
 * two client libraries. Tests that need a data source use the ServerTest fixture and set or read
 * its profile entries; the others call the functions directly. Several tests change process-wide
 * state, such as the host name, the code page or the library names, and set it again at their end
 * so that later tests do not run with it. Output buffers are often filled with a pattern first, so
 * that bytes left unwritten show up.
 */
#include "driver/server_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/server_test_support.h"
#include "os/code_page_override.h"

namespace {

using servertest::ServerTest;

// Little-endian bytes of a 16-bit word.
std::vector<uint8_t> word(uint16_t value) {
  // The low byte comes first: 11602 is 0x2D52 and gives 0x52, 0x2D.
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}
std::vector<uint8_t> text(const std::string& s) {
  std::vector<uint8_t> bytes(s.begin(), s.end());
  bytes.push_back(0);
  return bytes;
}

TEST_F(ServerTest, ConnectionParamsHoldExactlyTheListedBytes) {
  // The expected name "MY#PC#1" shows the whole path: the host name is cut at its first dot and
  // put in upper case, then '-' and '_' become '#'.
  winuiSetHostNameForTesting("my-pc_1.example.org");
  setProfile({{"ServerName", "db1.example"}, {"Protocol", "APPC"}});
  HyvConnectionParams params;
  // A nonzero fill, so that any byte initConnectionParams fails to clear or set differs from the
  // expected one.
  std::memset(&params, 0xAA, sizeof params);
  ASSERT_EQ(initConnectionParams(&params), 0u);

  struct Field {
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Field> fields = {
      {78, text("SYSTEM")},  {286, text(home_)},      {722, word(3)},     {724, word(1)},
      {728, word(0)},        {730, text("db1.example")}, {796, word(0)},  {814, word(15)},
      {816, word(15)},       {818, word(4)},          {820, word(11602)}, {822, word(562)},
      {824, word(11540)},    {826, word(1024)},       {898, word(7)},     {900, word(14882)},
      {902, word(14929)},    {904, word(32)},         {906, word(560)},   {908, word(1024)},
      {1058, text("MY#PC#1")}, {1092, word(1)},       {1094, word(2)},    {1096, word(3)},
      {1098, {16, 0, 0, 0}},  // TCP/IP whatever the data source's Protocol says
  };
  // Expected bytes start as zeros and the listed fields are laid over them, so a stray write
  // between the fields fails too. A new field must be added to the list above.
  std::vector<uint8_t> expected(1148, 0);
  for (const Field& f : fields) std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + f.offset);
  const auto* actual = reinterpret_cast<const uint8_t*>(&params);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;
}

TEST_F(ServerTest, ALongServerNameIsCutTo64Characters) {
  setProfile({{"ServerName", std::string(100, 's')}});
  HyvConnectionParams params;
  initConnectionParams(&params);
  // The field holds 65 bytes, so 64 of the 100 characters remain beside the terminator.
  EXPECT_EQ(std::string(params.serverName), std::string(64, 's'));
}

TEST(WorkstationName, FromTheComputerName) {
  struct Case {
    const char* name;
    OsCodePage codePage;
    const char* expected;
  };
  // The same two bytes 0xC3 0x84 give different names by code page: in UTF-8 the first is a lead
  // byte and stays, in the single-byte page both become '#'. The last row has 19 letters, of which
  // 15 fit.
  const Case cases[] = {
      {"MY-PC_1", osCodePageSingleByte, "MY#PC#1"},
      {"A@B#C$9", osCodePageSingleByte, "A@B#C$9"},
      {"X Y*Z", osCodePageSingleByte, "X#Y#Z"},
      // UTF-8: a lead byte (0xC0 to 0xEF) stays, the byte after it does not.
      {"\xC3\x84PC", osCodePageUtf8, "\xC3#PC"},
      {"\xC3\x84PC", osCodePageSingleByte, "##PC"},
      // Shift-JIS: lead bytes stay, and so does nothing else that is not a letter.
      {"\x82\xA0Z", osCodePageShiftJis, "\x82#Z"},
      {"ABCDEFGHIJKLMNOPQRS", osCodePageSingleByte, "ABCDEFGHIJKLMNO"},
  };
  // The code page is shared by the whole process, so it is put back after the loop. The checks
  // inside are EXPECT, which let the loop run on to that point.
  OsCodePage saved = osSystemCodePage();
  for (const Case& c : cases) {
    osSetSystemCodePage(c.codePage);
    char out[16];
    std::memset(out, 0x55, sizeof out);
    workstationNameFromComputerName(c.name, std::strlen(c.name), out);
    EXPECT_STREQ(out, c.expected) << c.name;
  }
  osSetSystemCodePage(saved);
}

TEST(WorkstationName, FromTheClockWhenThereIsNoComputerName) {
  struct Case {
    os_time now;
    const char* expected;
  };
  // The first row is 3600000 + 120000 + 3000 + 456 = 3723456. The last has every time field at its
  // 16-bit maximum: 65535 * 3661000 + 535, far beyond 32 bits.
  const Case cases[] = {
      {{2024, 5, 6, 1, 2, 3, 456, 1}, "X3723456"},
      {{2024, 5, 6, 0, 0, 0, 0, 1}, "X0"},
      {{2024, 5, 6, 23, 59, 59, 999, 1}, "X86399999"},
      {{2024, 5, 6, 0, 0, 1, 1456, 1}, "X1456"},  // the millisecond field is taken mod 1000
      {{0, 0, 0, 65535, 65535, 65535, 65535, 0}, "X239923635535"},
  };
  for (const Case& c : cases) {
    char out[16];
    workstationNameFromClock(c.now, out);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(WorkstationName, MadeFromTheHostNameOrElseTheClock) {
  HyvConnectionParams params{};
  winuiSetHostNameForTesting("my-pc_1.example.org");
  makeWorkstationName(&params);
  EXPECT_STREQ(params.workstationName, "MY#PC#1");

  // An empty host name stands for a computer without a name and leads to the clock.
  winuiSetHostNameForTesting("");
  makeWorkstationName(&params);
  std::string name = params.workstationName;
  // The time of the run is not known, so only the form is checked: an X and at least one digit.
  // ASSERT stops here because the next checks index into the name.
  ASSERT_GE(name.size(), 2u);
  EXPECT_EQ(name[0], 'X');
  EXPECT_EQ(name.find_first_not_of("0123456789", 1), std::string::npos) << name;
  winuiSetHostNameForTesting(nullptr);
}

TEST_F(ServerTest, TheCallbackAnswersHomePathInAnyCaseAndOtherKeysFromTheProfile) {
  struct Case {
    const char* key;
    int32_t size;
    std::string value;
    int32_t result;
  };
  // The home path is answered with 0 although text is written; the other keys return the length of
  // what was stored, so "db1.example" cut to 4 bytes gives "db1" and 3.
  const Case cases[] = {
      {"homepath", 256, home_, 0},
      {"HOMEPATH", 256, home_, 0},
      {"HomePath", 256, home_, 0},
      {"homePATH", 5, home_.substr(0, 4), 0},  // always within the caller's size
      {"ServerName", 256, "db1.example", 11},
      {"Location", 256, "LOC1", 4},
      {"NoSuchKey", 256, "fallback", 8},
      {"ServerName", 4, "db1", 3},
  };
  for (const Case& c : cases) {
    char out[300];
    std::memset(out, 'z', sizeof out);
    // The callback takes a pointer to a size it could change, so it gets a copy of the constant
    // case's value.
    int32_t size = c.size;
    EXPECT_EQ(profileCallback(nullptr, c.key, out, &size, "fallback"), c.result) << c.key;
    EXPECT_EQ(std::string(out), c.value) << c.key;
  }
}

TEST(LoadServerLibraries, NeedsBothLibrariesAndAllSixEntryPoints) {
  struct Case {
    const char* server;
    const char* bind;
    WvStatus result;
    int resolved;  // entry points resolved, in the order of the load
  };
  // In the last row the second library loads but lacks CallInterface, so the five entry points
  // found before it stay set.
  const Case cases[] = {
      {"memr16xo", "bind16xo", 0, 6},
      {"hyvnosuchlibrary", "bind16xo", 1, 0},
      {"bind16xo", "bind16xo", 1, 0},   // a library without Hyvxopen
      {"memr16xo", "hyvnosuchlibrary", 1, 5},
      {"memr16xo", "memr16xo", 1, 5},   // a library without CallInterface
  };
  for (const Case& c : cases) {
    serverClientLibraryName = c.server;
    bindLibraryName = c.bind;
    EXPECT_EQ(loadServerLibraries(), c.result) << c.server << " " << c.bind;
    const ServerEntryPoints& e = serverEntryPoints;
    const bool found[] = {e.hyvxopen != nullptr,     e.hyvxgetrcpt != nullptr, e.hyvxqutrcpt != nullptr,
                          e.hyvSqlApiCall != nullptr, e.hyvxinitnet != nullptr, e.callInterface != nullptr};
    // Entry points are resolved in the order of found, so the ones present are always the first
    // c.resolved: with 5, only callInterface is null.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(found[i], i < c.resolved) << c.server << " " << c.bind << " " << i;
  }
  // The last case leaves an entry point null, so the real names are restored and loaded again for
  // tests that follow in this process.
  serverClientLibraryName = HYV_SERVER_CLIENT_LIBRARY;
  bindLibraryName = HYV_BIND_LIBRARY;
  EXPECT_EQ(loadServerLibraries(), 0u);
}

}  // namespace
