#include "installer_errors.h"

#include "hyvsetup/request_result.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Posted {
  DWORD code;
  const char* message;
};

struct PrintCase {
  std::vector<Posted> posted;
  int printed;
  std::string output;
};

// Empties the installer's error list. unixODBC's own clearing (done by SQLValidDSN
// and most other installer calls) drops only the newest record, so repeat it.
void clearInstallerErrors() {
  for (int i = 0; i < 20; ++i) {
    DWORD code = 0;
    char message[8];
    WORD length = 0;
    // The installer writes a NUL at message[size] when it cuts: pass one byte less.
    if (SQLInstallerError(1, &code, message, sizeof message - 1, &length) == SQL_NO_DATA) return;
    SQLValidDSN("clear");
  }
  FAIL() << "the installer's error list cannot be emptied";
}

// What printInstallerErrors writes, read back from a memory stream.
// libraryOutcome: what the setup library reports of the request (request_result.h).
std::string printToText(int* printed, InstallerErrorReport* report = nullptr, int libraryOutcome = hyvRequestNone) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  const InstallerErrorReport got = printInstallerErrors(out, libraryOutcome);
  *printed = got.printed;
  if (report) *report = got;
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(ToolInstallerErrors, PrintsEveryRecordOnItsOwnLine) {
  const PrintCase cases[] = {
      {{}, 0, ""},
      {{{ODBC_ERROR_INVALID_NAME, "Invalid DSN name"}}, 1,
       "hyvsetup: installer error 7: Invalid DSN name\n"},
      {{{ODBC_ERROR_COMPONENT_NOT_FOUND, "no driver"}, {ODBC_ERROR_REQUEST_FAILED, "second"}}, 2,
       "hyvsetup: installer error 6: no driver\nhyvsetup: installer error 11: second\n"},
      // Control characters cannot split a record or reach the terminal.
      {{{ODBC_ERROR_INVALID_KEYWORD_VALUE, "bad\nline\x1b[2J"}}, 1,
       "hyvsetup: installer error 8: bad?line?[2J\n"},
      // Records 1 to 8 are read, no more.
      {{{1, "e1"}, {2, "e2"}, {3, "e3"}, {4, "e4"}, {5, "e5"}, {6, "e6"}, {7, "e7"}, {8, "e8"},
        {9, "e9"}},
       8,
       "hyvsetup: installer error 1: e1\nhyvsetup: installer error 2: e2\n"
       "hyvsetup: installer error 3: e3\nhyvsetup: installer error 4: e4\n"
       "hyvsetup: installer error 5: e5\nhyvsetup: installer error 6: e6\n"
       "hyvsetup: installer error 7: e7\nhyvsetup: installer error 8: e8\n"},
  };
  for (const auto& c : cases) {
    clearInstallerErrors();
    for (const auto& p : c.posted) ASSERT_EQ(SQLPostInstallerError(p.code, p.message), SQL_SUCCESS);
    int printed = -1;
    EXPECT_EQ(printToText(&printed), c.output);
    EXPECT_EQ(printed, c.printed);
  }
}

TEST(ToolInstallerErrors, LongMessageIsCutToItsBuffer) {
  clearInstallerErrors();
  const std::string message(2000, 'm');
  ASSERT_EQ(SQLPostInstallerError(ODBC_ERROR_GENERAL_ERR, message.c_str()), SQL_SUCCESS);
  int printed = 0;
  const std::string text = printToText(&printed);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(text.rfind("hyvsetup: installer error 1: mmm", 0), 0u);
  EXPECT_LE(text.size(), std::string("hyvsetup: installer error 1: \n").size() + 512);
  EXPECT_EQ(text.back(), '\n');
}

// The setup library's outcome tells whether a cancelled sheet left changes in the file;
// a cancel is printed as what it says, not as an installer error. The words of a
// message decide nothing.
TEST(ToolInstallerErrors, TellsACancelAfterAnApplyFromAPlainCancel) {
  const std::string plain = "The setup was cancelled; nothing was changed";
  const std::string afterApply = "The setup was cancelled after Apply Now had written the data source 'Kept'; those changes stay";
  const std::string kept =
      "The setup was cancelled, but Test Connect or Bind Packages had written the data source 'Kept'; those values stay";
  const struct {
    DWORD code;
    const char* printedCode;
    std::string message;
    int libraryOutcome;
    bool cancelled, written;
  } cases[] = {
      {ODBC_ERROR_USER_CANCELED, nullptr, plain, hyvRequestCancelled, true, false},
      {ODBC_ERROR_USER_CANCELED, nullptr, afterApply, hyvRequestCancelledAfterApply, true, true},
      {ODBC_ERROR_USER_CANCELED, nullptr, kept, hyvRequestCancelledKept, true, true},
      // The text without the library's outcome says nothing about the file.
      {ODBC_ERROR_USER_CANCELED, nullptr, afterApply, hyvRequestNone, true, false},
      // The text alone under another code is no cancel.
      {ODBC_ERROR_REQUEST_FAILED, "11", afterApply, hyvRequestRefused, false, false},
      {ODBC_ERROR_GENERAL_ERR, "1", "General installer error", hyvRequestRefused, false, false},
  };
  for (const auto& c : cases) {
    clearInstallerErrors();
    ASSERT_EQ(SQLPostInstallerError(c.code, c.message.c_str()), SQL_SUCCESS);
    int printed = 0;
    InstallerErrorReport report;
    const std::string expected = c.printedCode
                                     ? std::string("hyvsetup: installer error ") + c.printedCode + ": " + c.message + "\n"
                                     : "hyvsetup: " + c.message + "\n";
    EXPECT_EQ(printToText(&printed, &report, c.libraryOutcome), expected);
    EXPECT_EQ(report.cancelled, c.cancelled) << c.message;
    EXPECT_EQ(report.writtenBeforeCancel, c.written) << c.message;
    EXPECT_EQ(report.status, !c.cancelled ? 10 : c.written ? 4 : 3) << c.message;
  }
}

// What a failed request's records and the library's outcome mean for the exit status: a
// busy lock is worth a retry, a file or a library is named, the rest is a refusal. Of
// several records the most telling counts.
TEST(ToolInstallerErrors, RecordsTellTheExitStatus) {
  const char* busy = "Cannot lock /home/a/.odbc.ini: another program is changing it (waited 10 s)";
  const struct {
    std::vector<Posted> posted;
    int libraryOutcome;
    int status;
  } cases[] = {
      {{{ODBC_ERROR_REQUEST_FAILED, busy}}, hyvRequestLockBusy, 8},
      {{{ODBC_ERROR_REQUEST_FAILED, "Cannot lock /etc/odbc.ini: its lock file /etc/odbc.ini.lock cannot be opened"}},
       hyvRequestFileError, 7},
      // A message that reads like a busy lock, from a request the library did not make.
      {{{ODBC_ERROR_REQUEST_FAILED, busy}}, hyvRequestNone, 10},
      {{{ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot write /etc/odbc.ini: No space left on device"}}, hyvRequestNone, 7},
      {{{ODBC_ERROR_COMPONENT_NOT_FOUND, "no driver"}}, hyvRequestNone, 9},
      {{{ODBC_ERROR_LOAD_LIB_FAILED, "cannot load"}}, hyvRequestNone, 9},
      {{{ODBC_ERROR_OUT_OF_MEM, "Out of memory"}}, hyvRequestOutOfMemory, 1},
      {{{ODBC_ERROR_INVALID_KEYWORD_VALUE, "TcpPort: ..."}}, hyvRequestRefused, 10},
      {{{ODBC_ERROR_GENERAL_ERR, "The setup sheet cannot be shown"}}, hyvRequestRefused, 10},
      {{{ODBC_ERROR_REQUEST_FAILED, "Something else"}}, hyvRequestRefused, 10},
      {{{ODBC_ERROR_USER_CANCELED, "The setup was cancelled; nothing was changed"}}, hyvRequestCancelled, 3},
      {{{ODBC_ERROR_GENERAL_ERR, "first"}, {ODBC_ERROR_REQUEST_FAILED, busy}}, hyvRequestLockBusy, 8},
  };
  for (const auto& c : cases) {
    clearInstallerErrors();
    for (const auto& p : c.posted) ASSERT_EQ(SQLPostInstallerError(p.code, p.message), SQL_SUCCESS);
    int printed = 0;
    InstallerErrorReport report;
    printToText(&printed, &report, c.libraryOutcome);
    EXPECT_EQ(report.status, c.status) << c.posted.back().message << " / outcome " << c.libraryOutcome;
  }
}

}  // namespace
