// Tests of the resource-file parser through winuiLoadResourceText / winuiLoadResourceFile
// and winuiFindDialogTemplate.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "winui/resource.h"
#include "winui/windows.h"

namespace {

// A loaded resource module that is freed at the end of the scope.
struct Loaded {
  // Stays null when the load was refused. The tests check it for null, and the destructor relies
  // on it to skip the free.
  HMODULE module = nullptr;
  // The initial text is one no load is expected to produce, so an empty string after a successful
  // load shows that the loader wrote to the buffer.
  char error[512] = "unset";
  // Hands over the bytes by pointer and size, so a NUL inside the text reaches the parser. A
  // caller that needs one must build the string with an explicit length, since conversion from a
  // plain literal stops at the first NUL.
  explicit Loaded(const std::string& text, const char* name = "t.rsc") {
    module = winuiLoadResourceText(name, text.data(), text.size(), error, sizeof error);
  }
  // Runs also when a failed ASSERT returns early from the test body, so the tests that use this
  // type need no cleanup of their own.
  ~Loaded() {
    if (module != nullptr) winuiFreeResourceFile(module);
  }
};

// Returns the text of a string resource. The buffer has room for the longest accepted text, 4096
// bytes, plus its NUL, so a text from a loaded file is not cut. A count of 0 gives an empty
// string, which is why a caller here can't tell an empty text from a failed load.
std::string loadString(HMODULE module, UINT id) {
  char buffer[4200];
  int n = LoadStringA(module, id, buffer, sizeof buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

// Packs the accepted edge cases into one file: a leading byte order mark, CRLF and LF line ends, a
// tab as indent, a # inside quotes, and the ids 0 and 65535. Two controls share id 0, so that id
// is exempt from the duplicate check. The "&Password:" edit ends at column 15 + 29 = 44 and the
// group box at row 4 + 5 = 9, exactly the edges of the 44 x 9 dialog. The literal is split before
// "e" because \x9F would otherwise take that letter as another hex digit.
const char kValidFile[] =
    "\xEF\xBB\xBF# a comment line\n"
    "\n"
    "STRING 20161 \"General\"   # trailing comment\r\n"
    "\tSTRING 7 \"say \\\"hi\\\" \\\\ now\\nnext # not a comment\"\n"
    "STRING 8 \"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"\n"
    "STRING 0 \"\"\n"
    "STRING 65535 \"last\"\n"
    "DIALOG 6 1 2 44 9 \"&Logon\" CENTER\n"
    "CONTROL 0 STATIC 2 1 12 1 \"&User ID:\" RIGHT\n"
    "CONTROL 345 EDIT 15 1 20 1 \"\" TABSTOP GROUP\n"
    "CONTROL 0 STATIC 2 3 12 1 \"&Password:\"\n"
    "CONTROL 347 EDIT 15 3 29 1 \"\" PASSWORD TABSTOP DISABLED HIDDEN READONLY NUMBER\n"
    "CONTROL 1 DEFBUTTON 8 8 12 1 \"OK\" TABSTOP\n"
    "CONTROL 2 BUTTON 24 8 12 1 \"Cancel\" OWNERDRAW\n"
    "CONTROL 3 CHECKBOX 0 0 1 1 \"c\"\n"
    "CONTROL 4 RADIOBUTTON 0 5 10 1 \"r\" GROUP\n"
    "CONTROL 5 GROUPBOX 0 4 44 5 \"Group\"\n"
    "CONTROL 6 COMBOBOX 30 5 14 1 \"\" OWNERDRAW\n"
    "END\n"
    "DIALOG 2 0 0 255 255 \"Page\" CHILD\n"
    "END";  // no newline at the end

TEST(ResourceParser, ValidFileGivesStringsAndTemplates) {
  // The subtraction leaves out the NUL that ends the literal, so the file ends with the D of END.
  Loaded file(std::string(kValidFile, sizeof kValidFile - 1));
  ASSERT_NE(file.module, nullptr) << file.error;
  EXPECT_STREQ(file.error, "");

  EXPECT_EQ(loadString(file.module, 20161), "General");
  EXPECT_EQ(loadString(file.module, 7), "say \"hi\" \\ now\nnext # not a comment");
  EXPECT_EQ(loadString(file.module, 8), "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(loadString(file.module, 65535), "last");

  const DialogTemplate* logon = winuiFindDialogTemplate(file.module, 6);
  ASSERT_NE(logon, nullptr);
  EXPECT_EQ(logon->id, 6);
  EXPECT_STREQ(logon->caption, "&Logon");
  EXPECT_EQ(logon->x, 1);
  EXPECT_EQ(logon->y, 2);
  EXPECT_EQ(logon->width, 44);
  EXPECT_EQ(logon->height, 9);
  EXPECT_EQ(logon->style, unsigned{winuiDialogCenter});
  // Must be an ASSERT: the checks below index the controls up to 9, which is only valid with ten
  // of them.
  ASSERT_EQ(logon->controlCount, 10);

  // Controls keep the order of their lines in the file, so an index here is the position of the
  // CONTROL line within its DIALOG, not an id.
  const ControlTemplate& label = logon->controls[0];
  EXPECT_EQ(label.id, 0);
  EXPECT_EQ(label.controlClass, winuiClassStatic);
  EXPECT_STREQ(label.text, "&User ID:");
  EXPECT_EQ(label.style, unsigned{winuiStyleRight});
  EXPECT_EQ(label.x, 2);
  EXPECT_EQ(label.y, 1);
  EXPECT_EQ(label.width, 12);
  EXPECT_EQ(label.height, 1);

  const ControlTemplate& password = logon->controls[3];
  EXPECT_EQ(password.id, 347);
  EXPECT_EQ(password.controlClass, winuiClassEdit);
  // Compares the whole style word, so a bit that the line did not name, such as GROUP, would fail
  // the test as much as a lost one.
  EXPECT_EQ(password.style, unsigned{winuiStylePassword | winuiStyleTabStop | winuiStyleDisabled |
                                     winuiStyleHidden | winuiStyleReadOnly | winuiStyleNumber});
  EXPECT_EQ(password.x + password.width, 44);

  // One entry for each CONTROL line of dialog 6, in file order. Together they cover the eight
  // classes used in that dialog; STATIC and EDIT occur twice.
  const WinuiControlClass classes[] = {winuiClassStatic,    winuiClassEdit,     winuiClassStatic,
                                       winuiClassEdit,      winuiClassDefButton, winuiClassButton,
                                       winuiClassCheckBox,  winuiClassRadioButton,
                                       winuiClassGroupBox,  winuiClassComboBox};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(logon->controls[i].controlClass, classes[i]) << i;
  EXPECT_EQ(logon->controls[7].style, unsigned{winuiStyleGroup});

  const DialogTemplate* page = winuiFindDialogTemplate(file.module, 2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->style, unsigned{winuiDialogChild});
  // A dialog without controls is valid, and its END counts although no newline follows it.
  EXPECT_EQ(page->controlCount, 0);

  // Cleared first, so that the code checked below must come from the failed lookup and not from an
  // earlier call.
  SetLastError(0);
  EXPECT_EQ(winuiFindDialogTemplate(file.module, 3), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

// A file without directives is a success with nothing in it, not an error. The inputs include one
// of length 0 and one that is only a byte order mark.
TEST(ResourceParser, EmptyAndCommentOnlyFilesAreValid) {
  for (const char* text : {"", "\n\n", "# only a comment\n   \t\n", "\xEF\xBB\xBF"}) {
    Loaded file(text);
    EXPECT_NE(file.module, nullptr) << file.error;
  }
}

// The expected text is the complete message, with name, line number and reason. Changing the
// wording of a parser message therefore means changing its row too.
struct MalformedCase {
  std::string text;
  const char* expected;
};

std::string repeated(const std::string& line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

std::string controls(int count) {
  std::string out = "DIALOG 1 0 0 10 10 \"d\"\n";
  for (int i = 0; i < count; ++i) out += "CONTROL 0 STATIC 0 0 1 1 \"x\"\n";
  return out + "END\n";
}

std::string dialogs(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "DIALOG " + std::to_string(i) + " 0 0 1 1 \"d\"\nEND\n";
  }
  return out;
}

TEST(ResourceParser, MalformedFilesAreReportedWithTheirLineAndRejected) {
  // One byte over the limit of 4096.
  const std::string longText(4097, 'a');
  const MalformedCase cases[] = {
      {"STRING 1 \"a\"\nSTRIGN 2 \"b\"\n", "t.rsc:2: unknown directive STRIGN"},
      {"string 1 \"a\"\n", "t.rsc:1: unknown directive string"},
      {"\"text\" STRING\n", "t.rsc:1: a line must begin with a directive, not a quoted text"},
      {"STRING x1 \"a\"\n", "t.rsc:1: STRING id must be a number, not x1"},
      {"STRING -1 \"a\"\n", "t.rsc:1: STRING id must be a number, not -1"},
      {"STRING 65536 \"a\"\n", "t.rsc:1: STRING id 65536 is out of range 0..65535"},
      {"STRING 99999999999999999999 \"a\"\n",
       "t.rsc:1: STRING id 99999999999999999999 is out of range 0..65535"},
      {"STRING 1\n", "t.rsc:1: STRING needs an id and a quoted text"},
      {"STRING 1 a\n", "t.rsc:1: STRING text must be a quoted text, not a"},
      {"STRING 1 \"a\" b\n", "t.rsc:1: unexpected b after the STRING text"},
      {"STRING 1 \"a\" \"b\\nc\"\n", "t.rsc:1: unexpected quoted text after the STRING text"},
      {"STRING 5 \"a\"\n\nSTRING 5 \"b\"\n", "t.rsc:3: duplicate STRING id 5"},
      {"STRING 1 \"abc\n", "t.rsc:1: unterminated quoted text"},
      {"STRING 1 \"abc\\\"\n", "t.rsc:1: unterminated quoted text"},
      {"STRING 1 \"abc\\", "t.rsc:1: unterminated quoted text"},
      {"STRING 1 \"a\"\"b\"\n", "t.rsc:1: a blank must follow a quoted text"},
      {"STRING 1 a\"b\"\n", "t.rsc:1: quote inside a word"},
      {"STRING 1 \"a\\tb\"\n", "t.rsc:1: unknown escape \\t"},
      {"STRING 1 \"a\\ b\"\n", "t.rsc:1: unknown escape: backslash before byte 0x20"},
      {"STRING 1 \"" + longText + "\"\n", "t.rsc:1: text longer than 4096 bytes"},
      {std::string("STRING 1 \"a\0b\"\n", 15), "t.rsc:1: NUL byte"},
      {"# ok\nSTRING 1 \"a\x1b[2Jb\"\n", "t.rsc:2: control character 0x1B"},
      {"STRING 1 \"a\rb\"\n", "t.rsc:1: control character 0x0D"},
      {"STRING 1 \"\x7f\"\n", "t.rsc:1: control character 0x7F"},
      {"STRING 1 \"\xC3\"\n", "t.rsc:1: invalid UTF-8 (byte 0xC3)"},
      {"STRING 1 \"\xC0\xAF\"\n", "t.rsc:1: invalid UTF-8 (byte 0xC0)"},
      {"STRING 1 \"\xED\xA0\x80\"\n", "t.rsc:1: invalid UTF-8 (byte 0xED)"},
      {"STRING 1 \"\xF4\x90\x80\x80\"\n", "t.rsc:1: invalid UTF-8 (byte 0xF4)"},
      {"STRING 1 \"\xE6\x97", "t.rsc:1: invalid UTF-8 (byte 0xE6)"},
      {"STRING " + repeated("1 ", 40) + "\n", "t.rsc:1: more than 32 words on a line"},
      {"DIALOG 1 0 0 10 10 \"d\"\nSTRING 1 \"a\"\nEND\n",
       "t.rsc:2: STRING inside a DIALOG (missing END?)"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 0 0 5 1 \"\"\n", "t.rsc:1: DIALOG 1 has no END"},
      {"DIALOG 1 0 0 10 10 \"d\"\nDIALOG 2 0 0 10 10 \"d\"\nEND\n",
       "t.rsc:2: DIALOG inside DIALOG 1 (missing END?)"},
      {"DIALOG 1 0 0 10 10\n", "t.rsc:1: DIALOG needs an id, x, y, width, height and a quoted caption"},
      {"DIALOG 1 0 0 0 10 \"d\"\nEND\n", "t.rsc:1: DIALOG width 0 is out of range 1..255"},
      {"DIALOG 1 0 256 10 10 \"d\"\nEND\n", "t.rsc:1: DIALOG y 256 is out of range 0..255"},
      {"DIALOG 1 0 0 10 10 \"d\" MODAL\nEND\n", "t.rsc:1: unknown DIALOG style MODAL"},
      {"DIALOG 1 0 0 10 10 \"d\" \"e\"\nEND\n",
       "t.rsc:1: unexpected quoted text among DIALOG styles"},
      {"DIALOG 3 0 0 10 10 \"d\"\nEND\nDIALOG 3 0 0 10 10 \"e\"\nEND\n",
       "t.rsc:3: duplicate DIALOG id 3"},
      {"END\n", "t.rsc:1: END without DIALOG"},
      {"DIALOG 1 0 0 10 10 \"d\"\nEND now\n", "t.rsc:2: unexpected now after END"},
      {"CONTROL 1 EDIT 0 0 5 1 \"\"\n", "t.rsc:1: CONTROL outside a DIALOG"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 0 0 5 1\nEND\n",
       "t.rsc:2: CONTROL needs an id, a class, x, y, width, height and a quoted text"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 LISTBOX 0 0 5 1 \"\"\nEND\n",
       "t.rsc:2: unknown CONTROL class LISTBOX"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 0 0 5 1 \"\" BOLD\nEND\n",
       "t.rsc:2: unknown CONTROL style BOLD"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 BUTTON 0 0 5 1 \"\" PASSWORD\nEND\n",
       "t.rsc:2: style PASSWORD does not apply to class BUTTON"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 STATIC 0 0 5 1 \"\" CENTER RIGHT\nEND\n",
       "t.rsc:2: styles CENTER and RIGHT exclude each other"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 6 0 5 1 \"\"\nEND\n",
       "t.rsc:2: CONTROL 1 (6 0 5 1) lies outside DIALOG 1 (10 x 10)"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 0 10 5 1 \"\"\nEND\n",
       "t.rsc:2: CONTROL 1 (0 10 5 1) lies outside DIALOG 1 (10 x 10)"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 1 EDIT 0 0 5 0 \"\"\nEND\n",
       "t.rsc:2: CONTROL height 0 is out of range 1..255"},
      {"DIALOG 1 0 0 10 10 \"d\"\nCONTROL 7 EDIT 0 0 5 1 \"\"\nCONTROL 7 EDIT 0 1 5 1 \"\"\nEND\n",
       "t.rsc:3: duplicate CONTROL id 7 in DIALOG 1"},
      {controls(257), "t.rsc:258: more than 256 controls in DIALOG 1"},
      {dialogs(257), "t.rsc:513: more than 256 dialogs"},
      {"STRING 1 \"" + std::string(1024 * 1024, 'a') + "\"\n", "t.rsc:0: larger than 1048576 bytes"},
  };
  for (const MalformedCase& c : cases) {
    // Reset for each row, or the code left by the previous row would satisfy the check below.
    SetLastError(0);
    Loaded file(c.text);
    EXPECT_EQ(file.module, nullptr) << c.expected;
    EXPECT_STREQ(file.error, c.expected);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_DATA}) << c.expected;
  }
}

// The counterpart of the rows above that go one past a limit: 4096 text bytes, 256 controls and
// 256 dialogs must still load, which catches a comparison that is off by one.
TEST(ResourceParser, LimitsThemselvesAreAccepted) {
  const std::string maxText(4096, 'a');
  Loaded text("STRING 1 \"" + maxText + "\"\n");
  ASSERT_NE(text.module, nullptr) << text.error;
  EXPECT_EQ(loadString(text.module, 1), maxText);

  Loaded manyControls(controls(256));
  ASSERT_NE(manyControls.module, nullptr) << manyControls.error;
  EXPECT_EQ(winuiFindDialogTemplate(manyControls.module, 1)->controlCount, 256);

  Loaded manyDialogs(dialogs(256));
  EXPECT_NE(manyDialogs.module, nullptr) << manyDialogs.error;
}

TEST(ResourceParser, ErrorTextIsBoundedByItsBuffer) {
  // Larger than the size of 8 passed below, so the last four bytes can show a write past the end.
  char error[12];
  std::memset(error, 'x', sizeof error);
  const char text[] = "BOGUS\n";
  HMODULE module = winuiLoadResourceText("some/long/name.rsc", text, sizeof text - 1, error, 8);
  EXPECT_EQ(module, nullptr);
  // Seven characters and the NUL fill the 8 bytes. The cut falls inside the file name, so neither
  // the line number nor the reason is left.
  EXPECT_STREQ(error, "some/lo");
  EXPECT_EQ(error[8], 'x');  // nothing written past the size given
  // No error buffer at all is fine too.
  EXPECT_EQ(winuiLoadResourceText("n", text, sizeof text - 1, nullptr, 0), nullptr);
}

TEST(ResourceParser, OnlyTheGivenLengthIsRead) {
  // The bytes after the length would be a fault; they must not be looked at.
  const char text[] = "STRING 1 \"a\"\nBOGUS";
  // 13 bytes are the first line with its newline: 9 up to the quote, 3 for the quoted text and 1
  // for the line end.
  Loaded file(std::string(text, 13));
  ASSERT_NE(file.module, nullptr) << file.error;
  EXPECT_EQ(loadString(file.module, 1), "a");
}

TEST(ResourceFile, LoadsFromDiskAndReportsUnreadableFiles) {
  // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters in
  // place.
  char directory[] = "/tmp/winui_rsc_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string path = std::string(directory) + "/sampleR.rsc";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("STRING 3 \"from disk\"\nSTRING 3 \"again\"\n", f);
  // Closing flushes the buffered text to disk; the loader opens the path itself and might
  // otherwise see an empty file.
  std::fclose(f);

  char error[512];
  SetLastError(0);
  EXPECT_EQ(winuiLoadResourceFile(path.c_str(), error, sizeof error), nullptr);
  // The message begins with the path as passed in, the same place where the tests on text have
  // "t.rsc".
  EXPECT_EQ(std::string(error), path + ":2: duplicate STRING id 3");
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_DATA});

  // Mode "w" truncates the file, so the duplicate line of the first round is gone and the same
  // path now loads.
  f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("STRING 3 \"from disk\"\n", f);
  std::fclose(f);
  HMODULE module = winuiLoadResourceFile(path.c_str(), error, sizeof error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(loadString(module, 3), "from disk");
  char name[512];
  // The module's file name is the path it was loaded from, and the returned count leaves out the
  // NUL.
  EXPECT_EQ(GetModuleFileNameA(module, name, sizeof name), path.size());
  EXPECT_EQ(std::string(name), path);
  EXPECT_TRUE(winuiFreeResourceFile(module));

  SetLastError(0);
  std::string missing = std::string(directory) + "/missing.rsc";
  EXPECT_EQ(winuiLoadResourceFile(missing.c_str(), error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), missing + ":0: cannot open: No such file or directory");
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});

  // The directory exists, so this refusal depends on the kind of file and not on whether the path
  // is found.
  EXPECT_EQ(winuiLoadResourceFile(directory, error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), std::string(directory) + ":0: not a regular file");
  EXPECT_EQ(winuiLoadResourceFile(nullptr, error, sizeof error), nullptr);

  // The file has to go first, because rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(directory);
}

// A FIFO given as the resource file is refused at once: no writer ever opens it, and a
// reader that waited for one would hang the test.
TEST(ResourceFile, AFifoIsRefusedAtOnce) {
  char directory[] = "/tmp/winui_rsc_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string path = std::string(directory) + "/fifoR.rsc";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  char error[512];
  SetLastError(0);
  EXPECT_EQ(winuiLoadResourceFile(path.c_str(), error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), path + ":0: not a regular file");
  // The path exists, yet the code is the one for a file that was not found; ERROR_INVALID_DATA is
  // what the tests expect for content that was read and rejected.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  unlink(path.c_str());
  rmdir(directory);
}

// The resource file that ships with the library.
TEST(ShippedResourceFile, ParsesAndHoldsEveryStringWithinItsLimits) {
  char error[512];
  HMODULE module = winuiLoadResourceFile(WINUI_SHIPPED_RESOURCE_FILE, error, sizeof error);
  ASSERT_NE(module, nullptr) << error;

  struct Limit {
    UINT id;
    size_t maxCharacters;  // the buffer its caller loads it into, less the NUL
  };
  const Limit limits[] = {
      {20161, 15}, {20160, 15}, {20162, 15}, {20159, 15},  // page titles
      {20169, 31},                                         // sheet caption
      {20163, 255}, {20164, 511}, {20168, 255}, {20107, 511}, {9999, 255},
      {666, 82},  // shares the 82-byte record buffer of the server error formatter
  };
  for (const Limit& limit : limits) {
    std::string text = loadString(module, limit.id);
    // Also catches an id that is absent from the file, since loadString then has no text to
    // return.
    EXPECT_FALSE(text.empty()) << limit.id;
    size_t characters = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
    // character: C3 BC, a u with umlaut, counts once.
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    EXPECT_LE(characters, limit.maxCharacters) << limit.id << ": " << text;
    // The stricter of the two limits, as a character takes at least one byte. Eight umlauts are 8
    // characters but 16 bytes, so they would pass a limit of 15 above and fail it here.
    EXPECT_LE(text.size(), limit.maxCharacters) << limit.id << ": " << text;
  }
  EXPECT_EQ(loadString(module, 20161), "General");
  EXPECT_EQ(loadString(module, 20160), "Advanced");
  EXPECT_EQ(loadString(module, 20162), "Bind");
  EXPECT_EQ(loadString(module, 20159), "About");

  // The fallback server-error format takes the code as its one %s insertion and
  // nothing else that a formatter would interpret.
  std::string fallback = loadString(module, 666);
  size_t insertion = fallback.find("%s");
  // Stops the test if there is no %s; the next line would otherwise add 1 to npos, wrap to 0 and
  // search from the start.
  ASSERT_NE(insertion, std::string::npos);
  // No percent sign may follow the insertion, not even an escaped one: "%s %%" fails here.
  EXPECT_EQ(fallback.find('%', insertion + 1), std::string::npos);
  // The first percent sign must be that of %s. With "%d %s" the insertion is at 3 but the first
  // sign at 0, so the check fails.
  EXPECT_EQ(fallback.find('%'), insertion);

  EXPECT_TRUE(winuiFreeResourceFile(module));
}

}  // namespace
