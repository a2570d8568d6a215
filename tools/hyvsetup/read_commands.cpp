// list, show, keywords and test (see commands.h): they read and connect, and never write.
#include <odbcinst.h>
#include <sqlext.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "data_sources.h"
#include "diagnostic_records.h"
#include "hyvsetup/setting_table.h"
#include "hyvsetup/test_connect.h"
#include "kqutl16/driver_manager.h"
#include "loaded_record.h"
#include "output.h"
#include "setting_arguments.h"

namespace {

// The data source named by line in its scope, or "" after saying that there is none
// (naming the other scope when it has one of that name); *status receives the exit status.
std::string existingDataSource(const CommandLine& line, int* status) {
  const std::string name = findDataSource(line.scope, line.dsn);
  if (!name.empty()) return name;
  if (const std::string unreadable = unreadableProfile(line.scope); !unreadable.empty()) {
    *status = complain(exitFileError, unreadable);
    return name;
  }
  std::string message = std::string("there is no data source '") + line.dsn + "' among the " +
                        scopeWords(line.systemDsn());
  const std::string elsewhere = findDataSource(line.systemDsn() ? Scope::user : Scope::system, line.dsn);
  if (!elsewhere.empty())
    message += std::string(", but the ") + scopeWords(!line.systemDsn()) + " have '" + elsewhere + "' (" +
               (line.systemDsn() ? "without --system" : "--system") + " shows it)";
  *status = complain(exitNotFound, message);
  return name;
}

// What a row takes, as JSON members: "defaultValue", "kind" (text, list, check,
// number) and "choices" or "range".
std::string rowRulesJson(const SetupInfo& row) {
  const HyvSettingInfo info = settingInfo(row);
  std::string json = "\"defaultValue\": " + jsonString(info.defaultValue);
  if (info.kind == hyvSettingList) {
    json += ", \"kind\": \"list\", \"choices\": [";
    const std::string choices = info.choices;
    size_t start = 0;
    for (bool first = true; start <= choices.size(); first = false) {
      const size_t comma = std::min(choices.find(',', start), choices.size());
      json += (first ? "" : ", ") + jsonString(choices.substr(start, comma - start));
      start = comma + 1;
    }
    return json + "]";
  }
  if (info.kind == hyvSettingCheck) return json + ", \"kind\": \"check\", \"choices\": [\"0\", \"1\"]";
  if (info.kind == hyvSettingNumber)
    return json + ", \"kind\": \"number\", \"range\": {\"minimum\": " + std::to_string(info.minimum) +
           ", \"maximum\": " + std::to_string(info.maximum) + "}";
  return json + ", \"kind\": \"text\"";
}

struct Setting {
  const SetupInfo* row;
  std::string value;
  // Where the value comes from: "attribute" (a KEY=VALUE of the command), "file" (the
  // section's entry) or "default" (the section holds no non-empty entry).
  const char* source;
  bool isDefault() const { return std::strcmp(source, "default") == 0; }
};

}  // namespace

namespace {

// Output gathered in pieces of about 64 KiB, each written to stdout in one call (errors
// are found by finishOutput through ferror).
struct PieceWriter {
  std::string text;
  void maybeWrite() {
    if (text.size() >= (64u << 10)) write();
  }
  void write() {
    std::fwrite(text.data(), 1, text.size(), stdout);
    text.clear();
  }
};

}  // namespace

int runList(const CommandLine& line) {
  DataSourceRows listed;
  int status = exitDone;
  for (Scope scope : {Scope::user, Scope::system}) {
    if (line.scope != Scope::all && line.scope != scope) continue;
    // A file that cannot be read is said, and the list of the other one still shown.
    if (const std::string unreadable = unreadableProfile(scope); !unreadable.empty())
      status = complain(exitFileError, unreadable);
    appendDataSourceRows(scope, &listed);
  }
  // The rows point into the files' snapshots: they are printed before anything is dropped.
  const std::vector<DataSourceRow>& rows = listed.rows;
  PieceWriter out;
  out.text.reserve(80u << 10);
  if (line.namesOnly) {
    for (const DataSourceRow& row : rows) {
      appendPrintable(&out.text, row.name);
      out.text += '\n';
      out.maybeWrite();
    }
  } else if (line.json) {
    // A file that could not be read makes the output the JSON error object, which also
    // carries what the readable file lists: one document, whose "error" says it is not
    // all. Then the list is kept whole for that object; else it is written as it grows.
    const bool intoError = status != exitDone;
    out.text += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
      const DataSourceRow& row = rows[i];
      out.text += i ? ",\n {\"name\": " : "{\"name\": ";
      appendJsonString(&out.text, row.name);
      out.text += row.system ? ", \"scope\": \"system\", \"driver\": " : ", \"scope\": \"user\", \"driver\": ";
      appendJsonString(&out.text, row.driver);
      out.text += ", \"description\": ";
      appendJsonString(&out.text, row.description);
      out.text += '}';
      if (!intoError) out.maybeWrite();
    }
    out.text += ']';
    if (intoError) {
      addToJsonError("\"data_sources\": " + out.text);
      out.text.clear();
    } else {
      out.text += '\n';
      noteJsonResult();
    }
  } else {
    const std::string_view header[] = {"NAME", "SCOPE", "DRIVER", "DESCRIPTION"};
    bool anySystem = false;
    for (const DataSourceRow& row : rows) anySystem |= row.system;
    const size_t widths[4] = {std::max(cellWidth(header[0]), listed.widestName),
                              std::max(cellWidth(header[1]), cellWidth(scopeName(anySystem))),
                              std::max(cellWidth(header[2]), listed.widestDriver), 0};
    appendColumnsLine(&out.text, header, 4, widths);
    for (size_t i = 0; i < rows.size(); ++i) {
      const DataSourceRow& row = rows[i];
      if (i + 8 < rows.size()) {  // the sections lie far apart in the file: fetch ahead
        const DataSourceRow& ahead = rows[i + 8];
        __builtin_prefetch(ahead.name.data());
        __builtin_prefetch(ahead.driver.data());
        __builtin_prefetch(ahead.description.data());
      }
      const std::string_view cells[] = {row.name, scopeName(row.system), row.driver, row.description};
      appendColumnsLine(&out.text, cells, 4, widths);
      out.maybeWrite();
    }
  }
  out.write();
  forgetProfileReads();
  return status;
}

int runShow(const CommandLine& line) {
  int status = exitDone;
  const std::string name = existingDataSource(line, &status);
  if (name.empty()) return status;
  // KEY=VALUE settings preview the data source as configure would leave it: checked as
  // configure checks them, in the form they would be stored; nothing is written.
  std::vector<std::string> pairs;
  std::string problem;
  if (!checkSettingArguments(line.pairs, &pairs, &problem)) return complain(exitUsage, problem);
  useScope(line.scope);
  const std::string driver = profileValue(name, "Driver", "ODBC.INI");
  LoadedRecord loaded(ODBC_CONFIG_DSN, name, pairs);
  if (!loaded.ok()) return complain(exitFailed, "the data source's settings could not be read");
  HyvLoadedDataSource& record = loaded.rows();
  std::vector<Setting> settings;
  for (uint16_t i = 0; i < record.rowCount; ++i) {
    const SetupInfo& row = setupInfoTable[i];
    bool given = false;
    for (const auto& pair : pairs) given = given || findSettingRow(pair.substr(0, pair.find('='))) == &row;
    // A given value is cut as the write would cut it.
    if (given && record.values[i]) hyvApplyNumericCut(i, record.values[i]);
    const char* source = given ? "attribute" : profileValue(name, row.keyword, "ODBC.INI").empty() ? "default" : "file";
    settings.push_back({&row, record.values[i] ? record.values[i] : "", source});
  }
  const auto others = foreignEntries(name);

  if (line.json) {
    std::string json = "{\"name\": " + jsonString(name) + ", \"scope\": " + jsonString(scopeName(line.systemDsn())) +
                       ", \"driver\": " + jsonString(driver) + ",\n \"settings\": [";
    for (size_t i = 0; i < settings.size(); ++i) {
      const Setting& s = settings[i];
      json += std::string(i ? ",\n  " : "\n  ") + "{\"keyword\": " + jsonString(s.row->keyword) +
              ", \"shortKeyword\": " + jsonString(s.row->shortKeyword ? s.row->shortKeyword : "") +
              ", \"value\": " + jsonString(s.value) + ", \"default\": " + (s.isDefault() ? "true" : "false") +
              ", \"source\": " + jsonString(s.source) + ", " + rowRulesJson(*s.row) + "}";
    }
    json += "],\n \"otherEntries\": [";
    for (size_t i = 0; i < others.size(); ++i)
      json += std::string(i ? ",\n  " : "\n  ") + "{\"key\": " + jsonString(others[i].first) +
              ", \"value\": " + jsonString(others[i].second) + "}";
    std::printf("%s]}\n", json.c_str());
    noteJsonResult();
    return exitDone;
  }
  std::printf("Data source '%s' (%s), driver '%s'\n", printable(name).c_str(), scopeName(line.systemDsn()),
              printable(driver).c_str());
  std::vector<std::vector<std::string>> rows{{"KEYWORD", "SHORT", "FROM", "VALUE"}};
  for (const auto& s : settings)
    rows.push_back({s.row->keyword, s.row->shortKeyword ? s.row->shortKeyword : "", s.source, s.value});
  printColumns(stdout, rows);
  if (!others.empty()) {
    std::printf("Other entries of the section:\n");
    std::vector<std::vector<std::string>> entries;
    for (const auto& [key, value] : others) entries.push_back({"  " + key, value});
    printColumns(stdout, entries);
  }
  return exitDone;
}

int runKeywords(const CommandLine& line) {
  if (line.valuesOf) {
    // The values a list or check row takes, one a line (for completion); none for others.
    const SetupInfo* row = findSettingRow(line.valuesOf);
    if (!row) return complain(exitUsage, std::string(line.valuesOf) + ": unknown setting ('hyvsetup keywords' lists them)");
    if (row->controlType == ctlCheck) std::printf("0\n1\n");
    if (row->controlType == ctlComboList && row->choices)
      for (const char* at = row->choices; *at;) {
        const size_t length = std::strcspn(at, ",");
        std::printf("%.*s\n", static_cast<int>(length), at);
        at += length + (at[length] == ',' ? 1 : 0);
      }
    return exitDone;
  }
  if (line.namesOnly) {
    for (uint16_t i = 0; i < setupInfoCount; ++i) {
      const SetupInfo& row = setupInfoTable[i];
      std::printf("%s\n", row.keyword);
      if (row.shortKeyword && std::strcmp(row.shortKeyword, row.keyword) != 0) std::printf("%s\n", row.shortKeyword);
    }
    return exitDone;
  }
  if (line.json) {
    std::string json = "[";
    for (uint16_t i = 0; i < setupInfoCount; ++i) {
      const SetupInfo& row = setupInfoTable[i];
      json += std::string(i ? ",\n " : "") + "{\"keyword\": " + jsonString(row.keyword) +
              ", \"shortKeyword\": " + jsonString(row.shortKeyword ? row.shortKeyword : "") +
              ", \"page\": " + jsonString(settingInfo(row).page) + ", " + rowRulesJson(row) + "}";
    }
    std::printf("%s]\n", json.c_str());
    noteJsonResult();
    return exitDone;
  }
  std::vector<std::vector<std::string>> rows{{"KEYWORD", "SHORT", "PAGE", "DEFAULT", "CHOICES OR RANGE"}};
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& row = setupInfoTable[i];
    char accepted[200];
    hyvDescribeSettingChoices(i, accepted, sizeof accepted);
    rows.push_back({row.keyword, row.shortKeyword ? row.shortKeyword : "", settingInfo(row).page, row.defaultValue,
                    accepted[0] ? accepted : "text"});
  }
  printColumns(stdout, rows);
  return exitDone;
}

namespace {

// What one connection test found: whether it connected, the diagnostic records, and
// the lines that say what happened where there is no record.
struct TestOutcome {
  bool connected = false;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> notes;
};

// Adds the diagnostic records of handle to *outcome.
void readDiagnostics(SQLSMALLINT type, SQLHANDLE handle, TestOutcome* outcome) {
  for (Diagnostic& record : diagnosticRecords(type, handle)) outcome->diagnostics.push_back(std::move(record));
}

// Connects with text and disconnects at once, keeping every diagnostic record of the
// connection (or of the environment, when no connection handle could be had).
TestOutcome connectOnce(const char* text) {
  const DriverManagerApi& dm = driverManager();
  TestOutcome outcome;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR) {
    outcome.notes.push_back("The driver manager cannot be used (no environment handle).");
    return outcome;
  }
  if (dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER) ==
          SQL_ERROR ||
      dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) == SQL_ERROR) {
    readDiagnostics(SQL_HANDLE_ENV, env, &outcome);
  } else {
    // The sheet's login timeout, so that a server that never answers ends the test.
    if (dm.SQLSetConnectAttr && testConnectLoginTimeout() > 0)
      dm.SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(testConnectLoginTimeout()),
                           SQL_IS_UINTEGER);
    const SQLRETURN rc = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    readDiagnostics(SQL_HANDLE_DBC, dbc, &outcome);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      outcome.connected = dm.SQLDisconnect(dbc) != SQL_ERROR;
      if (!outcome.connected) readDiagnostics(SQL_HANDLE_DBC, dbc, &outcome);
    } else if (rc != SQL_ERROR) {
      outcome.notes.push_back("The driver manager returned " + std::to_string(static_cast<int>(rc)) +
                              ": no connection was made.");
    }
    dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return outcome;
}

// The JSON result of test: the data source, the connection string, the login timeout
// (seconds; 0: none), whether it connected, the one-line result and the records.
std::string testJson(const std::string& name, bool system, const char* connectString, unsigned long timeout,
                     const TestOutcome& outcome, const std::string& message) {
  std::string json = "{\"name\": " + jsonString(name) + ", \"scope\": " + jsonString(scopeName(system)) +
                     ", \"connection_string\": " + jsonString(connectString) +
                     ", \"timeout\": " + std::to_string(timeout) +
                     ",\n \"connected\": " + (outcome.connected ? "true" : "false") +
                     ", \"message\": " + jsonString(message) + ",\n \"diagnostics\": [";
  for (size_t i = 0; i < outcome.diagnostics.size(); ++i) {
    const Diagnostic& d = outcome.diagnostics[i];
    json += std::string(i ? ", " : "") + "{\"state\": " + jsonString(d.state) +
            ", \"native\": " + std::to_string(d.native) + ", \"message\": " + jsonString(d.message) + "}";
  }
  json += "], \"notes\": [";
  for (size_t i = 0; i < outcome.notes.size(); ++i) json += (i ? ", " : "") + jsonString(outcome.notes[i]);
  return json + "]}";
}

// What the handler of a test that does not end writes on stdout with --json (made
// before the test starts: a signal handler can only write what is ready).
std::string stoppedTestJson;

}  // namespace

// A driver that ignores the login timeout must not hold the tool for good: the test is
// stopped 10 seconds after the timeout has passed.
constexpr unsigned kTestGraceSeconds = 10;

constexpr char stoppedSaid[] = "the connection test did not end after its login timeout; it was stopped";

void stopHangingTest(int) {
  static const char said[] =
      "hyvsetup: the connection test did not end after its login timeout; it was stopped\n";
  ssize_t n = write(2, said, sizeof(said) - 1);
  if (!stoppedTestJson.empty()) n = write(1, stoppedTestJson.data(), stoppedTestJson.size());
  (void)n;
  _exit(exitFailed);  // the connection test failed
}

int runTest(const CommandLine& line) {
  // The command line's timeout (checked when parsed) is the test's login timeout.
  if (line.timeoutGiven) setenv("HYV_LOGIN_TIMEOUT", std::to_string(line.timeoutSeconds).c_str(), 1);
  int status = exitDone;
  const std::string name = existingDataSource(line, &status);
  if (name.empty()) return status;
  useScope(line.scope);
  std::string driver, problem;
  const std::string entry = profileValue(name, "Driver", "ODBC.INI");
  if (entry.empty()) return complain(exitDriverProblem, "the data source '" + name + "' names no driver");
  if (!resolveDriverEntry(entry, &driver, &problem)) return complain(exitDriverProblem, problem);
  LoadedRecord loaded(ODBC_CONFIG_DSN, name, {});
  if (!loaded.ok()) return complain(exitFailed, "the data source's settings could not be read");
  // The connection string as the sheet's Test Connect builds it from the record.
  std::string built;
  if (!loaded.connectionString(driver, &built)) return complain(exitFailed, "out of memory");
  const char* connectString = built.c_str();
  const unsigned long timeout = testConnectLoginTimeout();
  if (line.json) {
    TestOutcome stopped;
    stopped.notes.push_back(stoppedSaid);
    stoppedTestJson = testJson(name, line.systemDsn(), connectString, timeout, stopped, "Connection failed.") + "\n";
  } else {
    std::printf("Connection string: %s\n", printable(connectString).c_str());
  }
  std::fflush(stdout);
  if (timeout > 0) {
    std::signal(SIGALRM, stopHangingTest);
    alarm(static_cast<unsigned>(timeout) + kTestGraceSeconds);
  }
  const TestOutcome outcome = connectOnce(connectString);
  alarm(0);
  const std::string message = outcome.connected ? "Connection established!" : "Connection failed.";
  if (line.json) {
    // A failed connection is the command's result, not an error of the tool: the
    // object says what the driver said, and the exit status is 1.
    std::printf("%s\n", testJson(name, line.systemDsn(), connectString, timeout, outcome, message).c_str());
    noteJsonResult();
  } else {
    for (const Diagnostic& d : outcome.diagnostics)
      std::printf("Diagnostic %d: [%s] (native %ld) %s\n", d.number, printable(d.state).c_str(), d.native,
                  printableLines(d.message, "  ").c_str());
    for (const auto& note : outcome.notes) std::printf("%s\n", note.c_str());
    std::printf("%s\n", message.c_str());
  }
  return outcome.connected ? exitDone : exitFailed;
}
