// Text forms of the tool's results: printable text, JSON strings, aligned columns, and
// the words for a scope.
//
// No state; any thread.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// text with control characters shown as '?', so that a value cannot break a line or
// drive the terminal.
std::string printable(const std::string& text);

// text as a JSON string with its quotes. Bytes that do not form UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

// Prints rows as columns separated by two blanks, each column as wide as its widest
// cell (the last column unpadded). Cells are printed as printable() shows them.
void printColumns(std::FILE* out, const std::vector<std::vector<std::string>>& rows);

// Prints "hyvsetup: " and line (as printable() shows it) on stderr; returns status.
int complain(int status, const std::string& line);

// "user data sources" / "system data sources".
const char* scopeWords(bool system);
// "user" / "system".
const char* scopeName(bool system);
