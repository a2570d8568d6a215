// The package bind sequence.
#include "driver/bind_sequence.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/resource_text.h"
#include "common/setup_globals.h"
#include "driver/logon_dialog.h"
#include "driver/server_client.h"
#include "driver/server_error.h"
#include "driver/server_logon.h"
#include "kqutl16/profile.h"

namespace {

constexpr size_t kValueSize = 256;
constexpr unsigned int kCaption = 20163;
constexpr unsigned int kNoLogon = 20164;
constexpr unsigned int kValueHasBlank = 20180;
constexpr unsigned int kLineTooLong = 20181;

// One command line being appended to; the first failure sticks.
struct LineBuilder {
  char* line;
  size_t used;
  // One result shared by the builders of all three lines: a failure in DEFAULT also stops every
  // append to BIND and CLEAN.
  BindCommandLines* lines;

  bool failed() const { return lines->problem != BindCommandLines::none; }
  void fail(BindCommandLines::Problem problem, const char* key) {
    if (failed()) return;
    lines->problem = problem;
    lines->setting = key;
  }
  void append(const char* text, const char* key) {
    if (failed()) return;
    size_t length = std::strlen(text);
    // The extra byte is the terminator: in the 1024-byte buffer, 1000 used bytes leave room for 23
    // more, not 24. A text that does not fit is dropped whole, never cut.
    if (used + length + 1 > hyvBindCommandSize) {
      fail(BindCommandLines::lineTooLong, key);
      return;
    }
    std::memcpy(line + used, text, length + 1);
    used += length;
  }
};

// The profile value of key into value (256 bytes, cleared first).
void readValue(const char* key, char* value) {
  std::memset(value, 0, kValueSize);
  ntGetProfileString(sharedDsnName, key, "", value, kValueSize, profileFileName, 0);
}

bool holdsBlank(const char* value) {
  for (const char* p = value; *p; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) return true;
  return false;
}

// Appends the option literal and value, refusing a value the grammar cannot carry.
void appendValue(LineBuilder& b, const char* literal, const char* value, const char* key) {
  // No return is needed here: after a failure both appends do nothing.
  if (holdsBlank(value)) b.fail(BindCommandLines::valueHasBlank, key);
  b.append(literal, key);
  b.append(value, key);
}

// Reads key anew and appends it after literal.
void appendSetting(LineBuilder& b, const char* literal, const char* key) {
  char value[kValueSize];
  readValue(key, value);
  appendValue(b, literal, value, key);
}

void showMessage(HWND page, const char* text) {
  char caption[256];
  loadResourceText(caption, sizeof caption, kCaption);
  MessageBoxA(page, text, caption, MB_OK);
}

void showRefusal(HWND page, const BindCommandLines& lines) {
  char format[512];
  loadResourceText(format, sizeof format,
                   lines.problem == BindCommandLines::valueHasBlank ? kValueHasBlank : kLineTooLong);
  const char* texts[] = {lines.setting ? lines.setting : ""};
  char text[512];
  formatInsertions(format, texts, 1, text, sizeof text);
  showMessage(page, text);
}

// Sends one line; false (with output holding the bind library's text) on a refusal.
bool send(const char* line, char* output) {
  if (!serverEntryPoints.callInterface) return false;
  int32_t result = serverEntryPoints.callInterface(&serverSession.block, line, output, &ConnectionParams);
  // Ends the text whatever the library wrote, because the caller shows it as a C string.
  output[hyvBindOutputSize - 1] = '\0';
  return result >= 0;
}

}  // namespace

bool readsAsOne(const char* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
  while (std::isspace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  long number = 0;
  // Stopping above 1 also keeps the number from overflowing: "10" and a long run of nines are
  // rejected within two digits, while "01" goes 0, then 1, and passes.
  for (; std::isdigit(*p); ++p) {
    number = number * 10 + (*p - '0');
    if (number > 1) return false;  // nothing larger comes back down to 1
  }
  return !negative && number == 1;
}

bool buildBindCommandLines(BindCommandLines* lines) {
  std::memset(lines, 0, sizeof *lines);
  lines->problem = BindCommandLines::none;
  char location[kValueSize];
  char value[kValueSize];

  LineBuilder d{lines->defaults, 0, lines};
  d.append(" /button DEFAULT ", "Location");
  readValue("Location", location);
  // A non-empty Location decides both host and place: LOC1 gives /host MVSSPC and /l LOC1. When it
  // is empty, Database is read into the same buffer and placeKey follows, so a refusal and the
  // BIND line use the same key.
  bool mvs = location[0] != '\0';
  const char* placeKey = mvs ? "Location" : "Database";
  if (mvs) {
    d.append(" /host MVSSPC ", "Location");
  } else {
    d.append(" /host UDB ", "Database");
    readValue("Database", location);
  }
  appendValue(d, " /l ", location, placeKey);
  // Both arrays are 256 bytes and must stay equal: a larger place would read past location, a
  // smaller one could lose the terminator.
  std::memcpy(lines->place, location, sizeof lines->place);
  appendSetting(d, " /resourcerelease ", "ResourceRelease");
  // An empty owner leaves the option out; the other options of this line are appended even when
  // their value is empty.
  readValue("PackageOwner", value);
  if (value[0] != '\0') appendValue(d, " /packageowner ", value, "PackageOwner");
  appendSetting(d, " /stringdelimiter ", "StringDelimiter");
  appendSetting(d, " /decimaldelimiter ", "DecimalDelimiter");
  appendSetting(d, " /decimalprecision ", "DecimalPrecision");
  // For UDB the database name doubles as the collection, and the Collection entry is not read.
  appendSetting(d, " /collection ", mvs ? "Collection" : "Database");
  appendSetting(d, " /package ", "Package");
  appendSetting(d, " /d ", "Package");
  appendSetting(d, " /isolationlevel ", "IsolationLevel");
  appendSetting(d, " /dynamicsections ", "DynamicSections");
  appendSetting(d, " /defaultchar ", "CharSubTypeType");

  LineBuilder b{lines->bind, 0, lines};
  b.append(" /button BIND ", "Action");
  appendSetting(b, " /action ", "Action");
  appendSetting(b, " /d ", "Package");
  appendSetting(b, " /l ", placeKey);
  readValue("GrantExecute", value);
  // GrantAuthid is read only when the grant is on, so a blank in it refuses nothing while
  // GrantExecute is off.
  if (readsAsOne(value)) appendSetting(b, " /grantexecute ", "GrantAuthid");

  LineBuilder c{lines->clean, 0, lines};
  c.append(" /button CLEAN ", "Package");
  appendSetting(c, " /d ", "Package");
  return lines->problem == BindCommandLines::none;
}

void bindPackages(HWND page) {
  // Any result but 1 counts as no logon, and this path returns without calling logoffServer.
  if (runLogonDialog(page) != 1) {
    char text[512];
    loadResourceText(text, sizeof text, kNoLogon);
    showMessage(page, text);
    return;
  }
  BindCommandLines lines;
  char output[hyvBindOutputSize];
  std::memset(output, 0, sizeof output);
  if (!buildBindCommandLines(&lines)) {
    // The || stops after a refused DEFAULT, so BIND is sent only once DEFAULT was accepted, and
    // output holds the text of the line that was refused.
    showRefusal(page, lines);
  } else if (!send(lines.defaults, output) || !send(lines.bind, output)) {
    showMessage(page, output);
  } else {
    // The result of CLEAN does not change the outcome: once BIND has succeeded, the packages are
    // reported as bound.
    send(lines.clean, output);
    char done[300];
    std::snprintf(done, sizeof done, "Packages bound to %s", lines.place);
    WinuiSetStatusText(page, done);
  }
  logoffServer();
}
