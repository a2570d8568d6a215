// Text forms of the tool's results: printable text, JSON strings, aligned columns, the
// words for a scope, and the complaints on stderr (with --json also one JSON error
// object on stdout).
//
// The complaint log is process-wide state of the main thread (the tool runs one
// command); the text helpers keep no state.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// text with control characters shown as '?', so that a value cannot break a line or
// drive the terminal.
std::string printable(const std::string& text);
// Appends text to *out as printable() shows it.
void appendPrintable(std::string* out, std::string_view text);

// text as printable() shows it, but with its line breaks (LF, CR LF, CR) kept as line
// breaks, each following line indented by indent; a break at the very end is dropped.
std::string printableLines(const std::string& text, const char* indent);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& text);

// text as a JSON string with its quotes. Bytes that do not form UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);
// Appends text to *out as jsonString() writes it.
void appendJsonString(std::string* out, std::string_view text);

// Prints rows as columns separated by two blanks, each column as wide as its widest
// cell (the last column unpadded). Cells are printed as printable() shows them.
void printColumns(std::FILE* out, const std::vector<std::vector<std::string>>& rows);
// The width of a cell in those columns: each UTF-8 sequence (or stray byte) counts once.
size_t cellWidth(std::string_view text);
// Appends one row of count cells to *out as printColumns prints it, for columns of
// widths[0, count - 1) (the last column is unpadded), with its line end.
void appendColumnsLine(std::string* out, const std::string_view* cells, size_t count, const size_t* widths);

// Prints "hyvsetup: " and line (as printable() shows it) on stderr; returns status.
// Each complaint is also kept for the JSON error object (see finishOutput).
int complain(int status, const std::string& line);

// With --json, a failed command prints one JSON error object on stdout:
//   {"changed": false, "error": KIND, "status": N, "message": FIRST, "messages": [...]}
// unless the command printed its own JSON result (noteJsonResult).
void reportErrorsAsJson(bool on);
// Adds a member ("\"key\": value") to the JSON error object after its messages: the
// part of a result that could be had (list's data sources of the files it could read).
void addToJsonError(const std::string& member);
// Says that the failed command wrote something before it failed (apply's entries made
// before the one refused), so that the JSON error object says "changed": true. A sheet
// cancelled after changes stayed (status 4) says so without it.
void noteWrittenBeforeFailure();
// Keeps line as a complaint without printing it (it was printed elsewhere).
void keepComplaint(const std::string& line);
void noteJsonResult();

// The word of a status in the JSON error object: "failed", "usage", "cancelled",
// "cancelled_after_apply", "not_found", "exists", "file", "lock_busy", "driver",
// "refused" (and "done" for 0).
const char* statusKind(int status);

// Ends the command's output: prints the JSON error object where one is due, flushes
// stdout and turns a failed write of it (a full disk, a closed pipe) into status 7 with
// a complaint, so that a cut-off result never looks like success. Returns the status to
// exit with.
int finishOutput(int status);

// "user data sources" / "system data sources".
const char* scopeWords(bool system);
// "user" / "system".
const char* scopeName(bool system);
