// The bind command lines: their grammar and the values they carry.
//
// A command line is a run of option literals, each beginning and ending with one blank,
// with a value directly after each literal that takes one. A value runs up to the next
// blank or the end of the line, so it can hold no blank; an empty value leaves the next
// literal directly after its own, two blanks between them. The options of each request
// come in one fixed order and spelling:
//
//   DEFAULT  " /button DEFAULT ", " /host MVSSPC " or " /host UDB ", " /l " L,
//            " /resourcerelease " V, [" /packageowner " V], " /stringdelimiter " V,
//            " /decimaldelimiter " V, " /decimalprecision " V, " /collection " V,
//            " /package " V, " /d " V, " /isolationlevel " V, " /dynamicsections " V,
//            " /defaultchar " V
//   BIND     " /button BIND ", " /action " V, " /d " V, " /l " V, [" /grantexecute " V]
//   CLEAN    " /button CLEAN ", " /d " V
//
// Anything else is refused with the offset where the line departs from this and why:
// an unknown option, a repeated one, one out of its place, a missing one, a single blank
// where two are due, text after the last value. A line of 1024 bytes or more is refused.
//
// BindCommand holds views into the caller's line; it is valid while the line is.
// parseBindCommand is a pure function; any thread may call it.
#pragma once
#include <cstddef>
#include <string_view>

enum class BindButton { none, defaults, bind, clean };
enum class BindHost { none, mvsspc, udb };

struct BindCommand {
  BindButton button;
  BindHost host;
  std::string_view location;          // /l
  std::string_view resourceRelease;   // /resourcerelease
  bool hasPackageOwner;
  std::string_view packageOwner;      // /packageowner
  std::string_view stringDelimiter;   // /stringdelimiter
  std::string_view decimalDelimiter;  // /decimaldelimiter
  std::string_view decimalPrecision;  // /decimalprecision
  std::string_view collection;        // /collection
  std::string_view package;           // /package (DEFAULT) or /d (BIND, CLEAN)
  std::string_view packageAgain;      // /d of the DEFAULT request
  std::string_view isolationLevel;    // /isolationlevel
  std::string_view dynamicSections;   // /dynamicsections
  std::string_view defaultChar;       // /defaultchar
  std::string_view action;            // /action
  bool hasGrantExecute;
  std::string_view grantAuthid;       // /grantexecute
};

struct BindParseFailure {
  size_t offset;
  char reason[128];
};

// True and command filled for a line of the grammar; otherwise false and failure says
// where and why.
bool parseBindCommand(std::string_view line, BindCommand& command, BindParseFailure& failure);

// "DEFAULT", "BIND", "CLEAN" (or "unknown").
const char* bindButtonName(BindButton button);
