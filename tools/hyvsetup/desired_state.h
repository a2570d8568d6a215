// The desired state of data sources, as apply reads it and export writes it, in two
// forms:
//
//   JSON: {"data_sources": [{"name": "Sales", "scope": "user", "driver": "HYV ODBC Driver",
//          "state": "present", "settings": {"SRVR": "db1", "TcpPort": 5179}}, ...]}
//     (scope, driver, state and settings may be left out: the command's scope, the data
//     source's own driver or the default one, "present", none; a setting's value is a
//     string, a whole number or true/false; keywords are long or short, any case)
//   INI: the text that export and --dry-run print: "[Name]" and its "Key=value" lines,
//     "Driver=" naming the driver. A comment line "; hyvsetup ...: the system data
//     sources ... this section:" sets the scope of the sections after it, and one that
//     says "would lose" marks them absent; other comments and blank lines are ignored.
//
// A present data source gets the settings it is given and keeps the others; an absent
// one is removed. Parsing checks the form only (every problem is reported, with its
// place); the values are checked by the request plan. No state; any thread.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"

struct DesiredDataSource {
  std::string name;
  Scope scope = Scope::user;
  std::string driver;  // "" when not given
  bool present = true;
  std::vector<std::pair<std::string, std::string>> settings;  // keyword, value, in order
  std::string place;   // "data_sources[2]" or "line 14", for messages
};

// Parses text (JSON when its first non-blank character is '{', else INI). True when it
// could be read whole; false with one line per problem in *problems.
bool parseDesiredState(const std::string& text, Scope defaultScope, std::vector<DesiredDataSource>* entries,
                       std::vector<std::string>* problems);
