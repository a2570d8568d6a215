// CallInterface of the stand-in bind library, driven as the setup library drives it:
// logon through the stand-in server client, then DEFAULT, BIND and CLEAN lines.
#include <string>
#include <vector>

#include "bind_lines.h"
#include "bind_messages.h"
#include "standin_fixture.h"

namespace {

using Tokens = std::vector<std::string>;

// Fixture that starts each test with a logged-on session. Tests send lines through send() and then
// look at three things: the output text, the tokens in the session block, and the files that the
// library wrote.
class CallInterfaceTest : public StandinTest {
 public:
  void SetUp() override {
    StandinTest::SetUp();
    // A failed logon is fatal here, so the test body is skipped instead of reporting refusals that
    // come from the missing session.
    ASSERT_EQ(logOn(), 0);
  }

  int32_t send(const std::string& line) {
    // The fill pattern has no zero byte, so text from an earlier call cannot pass for new output,
    // and bytes the library leaves alone can be recognised.
    std::memset(output_, 0xAA, sizeof output_);
    return CallInterface(&session_.block, line.c_str(), output_, &params_);
  }

  // The whole sequence for a profile; the results of the three requests.
  std::vector<int32_t> bindAll(const BindProfile& p) {
    // A braced list is evaluated left to right, which guarantees the order DEFAULT, BIND, CLEAN.
    // The later lines are sent even when an earlier one is refused.
    return {send(defaultLine(p)), send(bindLine(p)), send(cleanLine(p))};
  }

  // Splits a file of the library's directory into lines without their newlines, so that a whole
  // file can be compared with a list of strings.
  std::vector<std::string> lines(const char* name) {
    std::vector<std::string> result;
    std::istringstream text(readFile(standinFile(name)));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
  }

  std::string output() const { return std::string(output_); }

  // Larger than the 256 bytes the library may write; the 44 bytes behind them show whether it
  // wrote too far.
  char output_[300];
};

const std::vector<int32_t> kAllAccepted = {0, 0, 0};

TEST_F(CallInterfaceTest, ASequenceBindsThePackageAndRecordsTheLines) {
  BindProfile p;
  ASSERT_EQ(send(defaultLine(p)), 0) << output();
  EXPECT_EQ(output(), "HYV3000I Bind options accepted for package DEF00 in collection VELDRAMONT00.");
  ASSERT_EQ(send(bindLine(p)), 0) << output();
  // The default action is REPLACE, so the text says "replaced" even though the catalogue ends up
  // with this single entry.
  EXPECT_EQ(output(), "HYV3001I Package DEF00 bound in collection VELDRAMONT00 at LOC1 (replaced).");
  ASSERT_EQ(send(cleanLine(p)), 0) << output();
  EXPECT_EQ(output(), "HYV3009I Bind of package DEF00 is complete.");
  EXPECT_EQ(lines("packages"),
            Tokens{"location=LOC1 collection=VELDRAMONT00 package=DEF00 owner=ALICE host=MVSSPC "
                   "resourcerelease=DEALLOCATION stringdelimiter=SINGLE_QUOTE decimaldelimiter=PERIOD "
                   "decimalprecision=15 isolationlevel=CURSOR_STABILITY dynamicsections=32 "
                   "defaultchar=SYSTEM_DEFAULT grantexecute=PUBLIC boundby=ALICE"});
  // These lines hold nothing that the log escapes, so they must come back exactly as sent.
  EXPECT_EQ(lines("received.log"), (Tokens{defaultLine(p), bindLine(p), cleanLine(p)}));
}

// Without a location the database name serves as location and the host becomes UDB. The owner is
// the one given in the profile, while boundby stays the user of the session.
TEST_F(CallInterfaceTest, AnEmptyLocationBindsInTheDatabase) {
  BindProfile p;
  p.location = "";
  p.packageOwner = "PKGOWN";
  // With "0" the BIND carries no grant, and the catalogue field is written as "grantexecute=" with
  // nothing after it.
  p.grantExecute = "0";
  ASSERT_EQ(bindAll(p), kAllAccepted) << output();
  EXPECT_EQ(lines("packages"),
            Tokens{"location=SAMPLEDB collection=SAMPLEDB package=DEF00 owner=PKGOWN host=UDB "
                   "resourcerelease=DEALLOCATION stringdelimiter=SINGLE_QUOTE decimaldelimiter=PERIOD "
                   "decimalprecision=15 isolationlevel=CURSOR_STABILITY dynamicsections=32 "
                   "defaultchar=SYSTEM_DEFAULT grantexecute= boundby=ALICE"});
}

TEST_F(CallInterfaceTest, KeepsTheOrderDefaultBindClean) {
  BindProfile p;
  const std::string d = defaultLine(p), b = bindLine(p), c = cleanLine(p);
  // One session per row. lastTokens are those left after the last line: for a refusal, the request
  // sent and then the one expected. The row d, b, d gives 0, 0 and a refusal with DEFAULT, CLEAN;
  // an accepted sequence leaves one empty token.
  struct Case {
    std::vector<std::string> sequence;
    std::vector<int32_t> results;
    Tokens lastTokens;
  } cases[] = {
      {{b}, {hyvMfCommandOutOfOrder}, {"BIND", "DEFAULT"}},
      {{c}, {hyvMfCommandOutOfOrder}, {"CLEAN", "DEFAULT"}},
      {{d, d}, {0, hyvMfCommandOutOfOrder}, {"DEFAULT", "BIND"}},
      {{d, c}, {0, hyvMfCommandOutOfOrder}, {"CLEAN", "BIND"}},
      {{d, b, b}, {0, 0, hyvMfCommandOutOfOrder}, {"BIND", "CLEAN"}},
      {{d, b, d}, {0, 0, hyvMfCommandOutOfOrder}, {"DEFAULT", "CLEAN"}},
      {{d, b, c, d, b, c}, {0, 0, 0, 0, 0, 0}, {""}},
  };
  for (const Case& k : cases) {
    // Ends the session of the previous row, which may have stopped halfway through a sequence.
    ASSERT_EQ(Hyvxqutrcpt(&session_.block, 0), 0);
    ASSERT_EQ(logOn(), 0);  // a new session starts from DEFAULT
    std::vector<int32_t> results;
    for (const std::string& line : k.sequence) results.push_back(send(line));
    EXPECT_EQ(results, k.results) << output();
    EXPECT_EQ(sessionTokens(session_.block), k.lastTokens);
  }
  // Looks at the output of the last row, so the fully accepted sequence has to stay at the end of
  // the table.
  EXPECT_EQ(output(), "HYV3009I Bind of package DEF00 is complete.");
}

// A fresh session expects DEFAULT, so a CLEAN sent first must name both requests in the text, the
// refused one first.
TEST_F(CallInterfaceTest, TheOutOfOrderTextNamesBothRequests) {
  EXPECT_EQ(send(cleanLine(BindProfile{})), hyvMfCommandOutOfOrder);
  EXPECT_EQ(output(), "HYV3102E The CLEAN request is out of order; DEFAULT expected.");
}

TEST_F(CallInterfaceTest, RefusesWithoutAnOpenSession) {
  BindProfile p;
  ASSERT_EQ(send(defaultLine(p)), 0);
  // Closes the session between DEFAULT and BIND. The BIND is then refused for the missing session
  // and not for its place in the sequence.
  ASSERT_EQ(Hyvxqutrcpt(&session_.block, 0), 0);
  EXPECT_EQ(send(bindLine(p)), hyvResNoSession);
  EXPECT_EQ(output(), "HYV0111E CallInterface: no session is open.");
  // The next call bypasses send(), so the buffer is cleared by hand to keep the previous text,
  // which is the same, from satisfying the check.
  std::memset(output_, 0, sizeof output_);
  EXPECT_EQ(CallInterface(nullptr, defaultLine(p).c_str(), output_, &params_), hyvResNoSession);
  EXPECT_EQ(output(), "HYV0111E CallInterface: no session is open.");
  // Neither the open nor the closed value, which must give the code for a damaged session instead
  // of the one for a missing session.
  session_.block.state = 7;
  EXPECT_EQ(send(defaultLine(p)), hyvResSessionDamaged);
  // The new logon of the same block does not continue the old sequence.
  session_.block.state = hyvSessionClosed;
  ASSERT_EQ(logOn(), 0);
  // The DEFAULT accepted before the session was closed no longer counts, so BIND is out of order.
  EXPECT_EQ(send(bindLine(p)), hyvMfCommandOutOfOrder);
}

TEST_F(CallInterfaceTest, AddRefusesAnExistingPackageAndReplaceReplacesIt) {
  BindProfile first;
  first.action = "ADD";
  ASSERT_EQ(bindAll(first), kAllAccepted) << output();
  // Differs from the first profile in the package name alone, which is enough to make a separate
  // entry that ADD accepts.
  BindProfile other = first;
  other.package = "DEF01";
  ASSERT_EQ(bindAll(other), kAllAccepted) << output();
  std::vector<std::string> before = lines("packages");
  ASSERT_EQ(before.size(), 2u);

  // DEFAULT does not look at the catalogue, so it is accepted for a package that exists; the
  // conflict shows up at BIND.
  ASSERT_EQ(send(defaultLine(first)), 0);
  EXPECT_EQ(send(bindLine(first)), hyvMfPackageExists);
  EXPECT_EQ(output(), "HYV3104E Package DEF00 exists in collection VELDRAMONT00 at LOC1; use action REPLACE.");
  EXPECT_EQ(sessionTokens(session_.block), (Tokens{"DEF00", "VELDRAMONT00", "LOC1"}));
  // A refused ADD gives up its replacement file, so the catalogue must read exactly as before.
  EXPECT_EQ(lines("packages"), before);
  EXPECT_EQ(send(cleanLine(first)), hyvMfCommandOutOfOrder);  // the BIND did not happen

  BindProfile replacement = first;
  replacement.action = "REPLACE";
  // Changed in the BIND profile only. The DEFAULT already sent still has CURSOR_STABILITY, and
  // that is what must reach the catalogue.
  replacement.isolationLevel = "ALL";
  replacement.grantAuthid = "GROUP1";
  // Sent without a new DEFAULT: the refused ADD left the session expecting BIND.
  ASSERT_EQ(send(bindLine(replacement)), 0) << output();
  ASSERT_EQ(send(cleanLine(replacement)), 0) << output();
  std::vector<std::string> after = lines("packages");
  ASSERT_EQ(after.size(), 2u);
  // The BIND takes the options of its DEFAULT request; only the grant is its own.
  EXPECT_NE(after[0].find("isolationlevel=CURSOR_STABILITY"), std::string::npos) << after[0];
  EXPECT_NE(after[0].find("grantexecute=GROUP1"), std::string::npos) << after[0];
  // The other package keeps its content and its position, because a replacement is written in the
  // place of the old entry.
  EXPECT_EQ(after[1], before[1]);

  // Now the DEFAULT line carries the new isolation level as well, so the entry changes to ALL.
  ASSERT_EQ(bindAll(replacement), kAllAccepted) << output();
  after = lines("packages");
  ASSERT_EQ(after.size(), 2u);
  // The blank after the name makes this an exact match; a longer name that starts with DEF00 would
  // not pass.
  EXPECT_NE(after[0].find("package=DEF00 "), std::string::npos);
  EXPECT_NE(after[0].find("isolationlevel=ALL"), std::string::npos) << after[0];
}

TEST_F(CallInterfaceTest, RefusesValuesTheServerDoesNotAccept) {
  // Builds a default profile and applies one change, so that each row using it has a single reason
  // to be refused.
  auto with = [](auto change) {
    BindProfile p;
    change(p);
    return p;
  };
  const BindProfile good;
  // Tokens for an invalid value are the value and its option. For a mismatch they are the option,
  // its value, the option it is compared with and that option's value, as in "/d", "Q",
  // "/package", "P".
  struct Case {
    const char* name;
    std::vector<std::string> sequence;  // the last line is the refused one
    int32_t code;
    Tokens tokens;
  } cases[] = {
      {"resource release", {defaultLine(with([](BindProfile& p) { p.resourceRelease = "SOMETIMES"; }))},
       hyvMfValueInvalid, {"SOMETIMES", "/resourcerelease"}},
      {"string delimiter", {defaultLine(with([](BindProfile& p) { p.stringDelimiter = "PERIOD"; }))},
       hyvMfValueInvalid, {"PERIOD", "/stringdelimiter"}},
      {"decimal delimiter", {defaultLine(with([](BindProfile& p) { p.decimalDelimiter = "SINGLE_QUOTE"; }))},
       hyvMfValueInvalid, {"SINGLE_QUOTE", "/decimaldelimiter"}},
      {"precision", {defaultLine(with([](BindProfile& p) { p.decimalPrecision = "16"; }))},
       hyvMfValueInvalid, {"16", "/decimalprecision"}},
      {"isolation", {defaultLine(with([](BindProfile& p) { p.isolationLevel = "cursor_stability"; }))},
       hyvMfValueInvalid, {"cursor_stability", "/isolationlevel"}},
      {"sections 0", {defaultLine(with([](BindProfile& p) { p.dynamicSections = "0"; }))},
       hyvMfValueInvalid, {"0", "/dynamicsections"}},
      {"sections 1000", {defaultLine(with([](BindProfile& p) { p.dynamicSections = "1000"; }))},
       hyvMfValueInvalid, {"1000", "/dynamicsections"}},
      {"sections text", {defaultLine(with([](BindProfile& p) { p.dynamicSections = "3a"; }))},
       hyvMfValueInvalid, {"3a", "/dynamicsections"}},
      {"default char", {defaultLine(with([](BindProfile& p) { p.charSubType = "UTF8"; }))},
       hyvMfValueInvalid, {"UTF8", "/defaultchar"}},
      {"long package", {defaultLine(with([](BindProfile& p) { p.package = "PACKAGE09"; }))},
       hyvMfValueInvalid, {"PACKAGE09", "/package"}},
      {"path as database", {defaultLine(with([](BindProfile& p) { p.location = ""; p.database = "/tmp/s.db"; }))},
       hyvMfValueInvalid, {"/tmp/s.db", "/l"}},
      {"empty database", {defaultLine(with([](BindProfile& p) { p.location = ""; p.database = ""; }))},
       hyvMfValueInvalid, {"", "/l"}},
      {"empty collection", {defaultLine(with([](BindProfile& p) { p.collection = ""; }))},
       hyvMfValueInvalid, {"", "/collection"}},
      {"present but empty owner",
       {" /button DEFAULT  /host MVSSPC  /l LOC1 /resourcerelease COMMIT /packageowner  /stringdelimiter "
        "SINGLE_QUOTE /decimaldelimiter PERIOD /decimalprecision 15 /collection C /package P /d P "
        "/isolationlevel ALL /dynamicsections 1 /defaultchar SBCS"},
       hyvMfValueInvalid, {"", "/packageowner"}},
      {"two packages",
       {" /button DEFAULT  /host MVSSPC  /l LOC1 /resourcerelease COMMIT /stringdelimiter "
        "SINGLE_QUOTE /decimaldelimiter PERIOD /decimalprecision 15 /collection C /package P /d Q "
        "/isolationlevel ALL /dynamicsections 1 /defaultchar SBCS"},
       hyvMfValueMismatch, {"/d", "Q", "/package", "P"}},
      {"action", {defaultLine(good), bindLine(with([](BindProfile& p) { p.action = "MERGE"; }))},
       hyvMfValueInvalid, {"MERGE", "/action"}},
      {"bind package", {defaultLine(good), bindLine(with([](BindProfile& p) { p.package = "DEF01"; }))},
       hyvMfValueMismatch, {"/d", "DEF01", "DEFAULT /package", "DEF00"}},
      {"bind location", {defaultLine(good), bindLine(with([](BindProfile& p) { p.location = "LOC2"; }))},
       hyvMfValueMismatch, {"/l", "LOC2", "DEFAULT /l", "LOC1"}},
      {"empty grant", {defaultLine(good), bindLine(with([](BindProfile& p) { p.grantAuthid = ""; }))},
       hyvMfValueInvalid, {"", "/grantexecute"}},
      {"clean package", {defaultLine(good), bindLine(good), cleanLine(with([](BindProfile& p) { p.package = "X"; }))},
       hyvMfValueMismatch, {"/d", "X", "DEFAULT /package", "DEF00"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A row can end with DEFAULT or BIND already accepted; a new session lets the next row begin
    // with DEFAULT again.
    ASSERT_EQ(Hyvxqutrcpt(&session_.block, 0), 0);
    ASSERT_EQ(logOn(), 0);
    // All lines but the last must be accepted, which ties the refusal to the last one. Writing i +
    // 1 < size() avoids the unsigned wrap that size() - 1 would have for an empty list.
    for (size_t i = 0; i + 1 < k.sequence.size(); ++i) ASSERT_EQ(send(k.sequence[i]), 0) << output();
    EXPECT_EQ(send(k.sequence.back()), k.code) << output();
    EXPECT_EQ(sessionTokens(session_.block), k.tokens);
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // a message number.
    EXPECT_EQ(output().rfind("HYV", 0), 0u) << output();
  }
}

TEST_F(CallInterfaceTest, RefusesMalformedLinesWithOffsetAndReason) {
  // A valid line with one unknown option at its end, so the parser has to get through everything
  // before it.
  std::string line = defaultLine(BindProfile{}) + " /owner X";
  EXPECT_EQ(send(line), hyvMfCommandMalformed);
  // The expected offset is that of the blank before the option, not of its slash.
  std::string offset = std::to_string(line.find(" /owner"));
  EXPECT_EQ(sessionTokens(session_.block),
            (Tokens{offset, "option /owner is unknown in a DEFAULT request"}));
  EXPECT_EQ(output(), "HYV3101E The bind command is malformed at offset " + offset +
                          ": option /owner is unknown in a DEFAULT request.");
  // With no line there is nothing to parse; the refusal uses the same code with offset 0 and a
  // reason of its own.
  EXPECT_EQ(CallInterface(&session_.block, nullptr, output_, &params_), hyvMfCommandMalformed);
  EXPECT_EQ(output(), "HYV3101E The bind command is malformed at offset 0: no command line.");
  // A malformed DEFAULT does not start a sequence.
  EXPECT_EQ(send(bindLine(BindProfile{})), hyvMfCommandOutOfOrder);
}

TEST_F(CallInterfaceTest, ChecksTheConnectionParameters) {
  // Each row spoils one field of good parameters. The offsets in the tokens are bytes from the
  // start of the structure: settings814[3] is the fourth 16-bit word, so 814 + 3 * 2 = 820, and
  // settings898[7] gives 898 + 14 = 912.
  struct Case {
    const char* name;
    void (*spoil)(HyvConnectionParams&);
    int32_t code;
    Tokens tokens;
  } cases[] = {
      {"protocol", [](HyvConnectionParams& p) { p.protocolCode = 8; }, hyvNetProtocolUnsupported, {"8"}},
      {"reserved", [](HyvConnectionParams& p) { p.reserved0[10] = 1; }, hyvMfParamsInvalid,
       {"10", "reserved byte is not 0"}},
      {"reserved at the end", [](HyvConnectionParams& p) { p.reserved1102[45] = 1; }, hyvMfParamsInvalid,
       {"1147", "reserved byte is not 0"}},
      {"word", [](HyvConnectionParams& p) { p.settings814[3] = 11603; }, hyvMfParamsInvalid,
       {"820", "11602 expected"}},
      {"zero word", [](HyvConnectionParams& p) { p.settings898[7] = 1; }, hyvMfParamsInvalid,
       {"912", "0 expected"}},
      {"location name", [](HyvConnectionParams& p) { std::strcpy(p.locationName, "SYS"); }, hyvMfParamsInvalid,
       {"78", "\"SYSTEM\" expected"}},
      {"server name", [](HyvConnectionParams& p) { p.serverName[0] = '\0'; }, hyvNetServerNameMissing, {""}},
      {"workstation", [](HyvConnectionParams& p) { p.workstationName[0] = 'X'; }, hyvMfParamsInvalid,
       {"1058", "not the workstation name of the logon"}},
      {"home", [](HyvConnectionParams& p) { std::strcpy(p.homePath, "/nonexistent/home"); }, hyvMfHomeUnusable,
       {"the home directory does not exist"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Restores good parameters, undoing the change of the previous row. The session can be kept,
    // since these refusals come before the sequence moves.
    fillParams();
    k.spoil(params_);
    EXPECT_EQ(send(defaultLine(BindProfile{})), k.code) << output();
    EXPECT_EQ(sessionTokens(session_.block), k.tokens);
  }
  std::memset(output_, 0, sizeof output_);
  EXPECT_EQ(CallInterface(&session_.block, defaultLine(BindProfile{}).c_str(), output_, nullptr),
            hyvMfParamsInvalid);
  EXPECT_EQ(output(), "HYV3105E Connection parameters, offset 0: no connection parameters.");
}

// Checks the order in the text: the option of the refused line with its value, then the option and
// value remembered from DEFAULT.
TEST_F(CallInterfaceTest, AMismatchNamesBothValues) {
  BindProfile p;
  ASSERT_EQ(send(defaultLine(p)), 0) << output();
  p.package = "DEF01";
  ASSERT_EQ(send(bindLine(p)), hyvMfValueMismatch);
  EXPECT_EQ(output(), "HYV3107E Option /d has \"DEF01\", but DEFAULT /package had \"DEF00\".");
}

TEST_F(CallInterfaceTest, WritesAtMost255BytesAndANul) {
  BindProfile p;
  // Long names of 128 characters are accepted by DEFAULT, and the mismatch on the location then
  // gives the message two long values to fit in.
  p.collection = std::string(128, 'C');
  p.location = std::string(128, 'L');
  ASSERT_EQ(send(defaultLine(p)), 0) << output();
  p.location = std::string(128, 'M');
  ASSERT_EQ(send(bindLine(p)), hyvMfValueMismatch);
  size_t length = strnlen(output_, sizeof output_);
  EXPECT_LE(length, 255u);
  // Starts behind the NUL, where the fill pattern from send() must still be intact.
  for (size_t i = length + 1; i < sizeof output_; ++i)
    ASSERT_EQ(static_cast<unsigned char>(output_[i]), 0xAA) << "byte " << i << " was written";
  // Whatever the tokens, the text is cut to the buffer.
  std::string longToken(400, 'T');
  // Calls the formatter directly with tokens longer than the whole buffer. The full text would
  // have 400 + 5 + 400 = 805 characters; 255 remain, with the NUL at index 255 and index 256
  // untouched.
  const char* tokens[] = {longToken.c_str(), longToken.c_str()};
  std::memset(output_, 0xAA, sizeof output_);
  writeOutputText("%s and %s", tokens, 2, output_);
  EXPECT_EQ(strnlen(output_, sizeof output_), 255u);
  EXPECT_EQ(static_cast<unsigned char>(output_[256]), 0xAA);
}

TEST_F(CallInterfaceTest, WithoutAnOutputBufferNothingHappens) {
  BindProfile p;
  EXPECT_EQ(CallInterface(&session_.block, defaultLine(p).c_str(), nullptr, &params_), hyvResArgument);
  // The session block is the one place left for the reason; "3" is the position of the output
  // argument, counted from 1.
  EXPECT_EQ(sessionTokens(session_.block), (Tokens{"CallInterface", "3", "no output buffer"}));
  // The DEFAULT in the refused call was not processed, so the sequence has not begun.
  EXPECT_EQ(send(bindLine(p)), hyvMfCommandOutOfOrder);
}

TEST_F(CallInterfaceTest, TheLogRecordsRefusedLinesWithEscapes) {
  // Holds a tab, a backslash and a byte above 0x7F. The blank after \xE9 ends the hexadecimal
  // escape, which would otherwise take in any hex digits that follow.
  std::string line = " /button CLEAN  /d A\tB\\C\xE9 x";
  EXPECT_EQ(send(line), hyvMfCommandMalformed) << output();
  // The line is logged although its grammar is refused. The tab becomes \x09, the backslash \x5C
  // and the last byte \xE9; the backslashes are doubled here for the C++ literal.
  EXPECT_EQ(lines("received.log"), Tokens{" /button CLEAN  /d A\\x09B\\x5CC\\xE9 x"});
}

}  // namespace
