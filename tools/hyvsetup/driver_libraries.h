// The libraries a registered driver's odbcinst.ini entry names, and whether they can
// serve a request of this tool: the setup library that the installer will load (Setup64,
// else Setup), whether it exists, loads and is this driver's setup library (it exports
// ConfigDSN and this library's record writer), and the driver library (Driver64, else
// Driver) that connections load.
//
// These checks run before the installer is called, so that the tool can name the
// library at fault instead of the installer's "General installer error". Loading a
// library runs its initialisers, as the installer or the driver manager would when they
// load it next. Results are plain structs owned by the caller; one thread at a time
// (the installer's profile functions and dlerror are process-wide).
#pragma once
#include <string>

struct LibraryState {
  std::string path;       // as the entry names it ("" when the entry has none)
  bool exists = false;    // a file at path (a bare name: found by the loader)
  bool loads = false;     // dlopen succeeded
  std::string loadError;  // dlerror() when it did not, else ""
};

struct DriverLibraries {
  std::string description;  // the driver's section in odbcinst.ini
  LibraryState driver;      // Driver64, else Driver
  LibraryState setup;       // Setup64, else Setup
  bool setupIsOurs = false; // the setup library is this driver's (see above)
};

// Reads description's entry and looks at both libraries (loading them when load).
DriverLibraries inspectDriverLibraries(const std::string& description, bool load);

// Why a request (add, configure, edit: settings of this driver's table; remove: any
// setup library) cannot go to description's setup library, naming the library, or ""
// when it can: "the driver 'X' has no Setup library in odbcinst.ini", "the driver 'X'
// cannot be used: its setup library /path is missing", "... cannot be loaded: why",
// "the driver 'X' is not this library's: its setup library /path is another driver's".
std::string setupLibraryProblem(const std::string& description, bool settingsOfThisDriver);

// A note when description's driver library is missing ("" when it exists): a data
// source can be added before the driver is installed, but it cannot connect until then.
std::string driverLibraryNote(const std::string& description);
