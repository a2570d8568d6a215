#include "installer_errors.h"

#include "common/installer_error.h"
#include "kqutl16/profile_store.h"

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
std::string printToText(int* printed, InstallerErrorReport* report = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  const InstallerErrorReport got = printInstallerErrors(out);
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

// The cancelled sheet's texts tell whether changes stay in the file; a cancel is printed
// as what it says, not as an installer error.
TEST(ToolInstallerErrors, TellsACancelAfterAnApplyFromAPlainCancel) {
  const std::string afterApply = std::string(sheetCancelledAfterApplyText) + " 'Kept'; those changes stay";
  const std::string kept = std::string(sheetCancelledKeptText) + " 'Kept'; those values stay";
  const struct {
    DWORD code;
    const char* printedCode;
    std::string message;
    bool cancelled, written;
  } cases[] = {
      {ODBC_ERROR_USER_CANCELED, nullptr, sheetCancelledText, true, false},
      {ODBC_ERROR_USER_CANCELED, nullptr, afterApply, true, true},
      {ODBC_ERROR_USER_CANCELED, nullptr, kept, true, true},
      // The text alone under another code is no cancel.
      {ODBC_ERROR_REQUEST_FAILED, "11", afterApply, false, false},
      {ODBC_ERROR_GENERAL_ERR, "1", "General installer error", false, false},
  };
  for (const auto& c : cases) {
    clearInstallerErrors();
    ASSERT_EQ(SQLPostInstallerError(c.code, c.message.c_str()), SQL_SUCCESS);
    int printed = 0;
    InstallerErrorReport report;
    const std::string expected = c.printedCode
                                     ? std::string("hyvsetup: installer error ") + c.printedCode + ": " + c.message + "\n"
                                     : "hyvsetup: " + c.message + "\n";
    EXPECT_EQ(printToText(&printed, &report), expected);
    EXPECT_EQ(report.cancelled, c.cancelled) << c.message;
    EXPECT_EQ(report.writtenBeforeCancel, c.written) << c.message;
  }
}

// What a failed request's records mean for the exit status: a busy lock is worth a
// retry, a file or a library is named, the rest is a refusal. Of several records the
// most telling counts.
TEST(ToolInstallerErrors, RecordsTellTheExitStatus) {
  const std::string busy = std::string("Cannot lock /home/a/.odbc.ini: ") + profileLockBusyText + " (waited 10 s)";
  const struct {
    std::vector<Posted> posted;
    int status;
  } cases[] = {
      {{{ODBC_ERROR_REQUEST_FAILED, busy.c_str()}}, 8},
      {{{ODBC_ERROR_REQUEST_FAILED, "Cannot lock /etc/odbc.ini: its lock file /etc/odbc.ini.lock cannot be opened"}}, 7},
      {{{ODBC_ERROR_WRITING_SYSINFO_FAILED, "Cannot write /etc/odbc.ini: No space left on device"}}, 7},
      {{{ODBC_ERROR_COMPONENT_NOT_FOUND, "no driver"}}, 9},
      {{{ODBC_ERROR_LOAD_LIB_FAILED, "cannot load"}}, 9},
      {{{ODBC_ERROR_OUT_OF_MEM, "Out of memory"}}, 1},
      {{{ODBC_ERROR_INVALID_KEYWORD_VALUE, "TcpPort: ..."}}, 10},
      {{{ODBC_ERROR_GENERAL_ERR, "The setup sheet cannot be shown"}}, 10},
      {{{ODBC_ERROR_REQUEST_FAILED, "Something else"}}, 10},
      {{{ODBC_ERROR_USER_CANCELED, sheetCancelledText}}, 3},
      {{{ODBC_ERROR_GENERAL_ERR, "first"}, {ODBC_ERROR_REQUEST_FAILED, busy.c_str()}}, 8},
  };
  for (const auto& c : cases) {
    clearInstallerErrors();
    for (const auto& p : c.posted) ASSERT_EQ(SQLPostInstallerError(p.code, p.message), SQL_SUCCESS);
    int printed = 0;
    InstallerErrorReport report;
    printToText(&printed, &report);
    EXPECT_EQ(report.status, c.status) << c.posted.back().message;
  }
}

}  // namespace
