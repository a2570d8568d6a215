// The bind command lines exactly as the setup library builds them from a data source's
// profile values, for the bind library's tests.
#pragma once
#include <string>

// The defaults describe a data source with a location. Emptying location switches the lines to the
// database form, and an empty packageOwner drops its option.
struct BindProfile {
  std::string location = "LOC1";
  std::string database = "SAMPLEDB";
  std::string resourceRelease = "DEALLOCATION";
  std::string packageOwner;
  std::string stringDelimiter = "SINGLE_QUOTE";
  std::string decimalDelimiter = "PERIOD";
  std::string decimalPrecision = "15";
  std::string collection = "VELDRAMONT00";
  std::string package = "DEF00";
  std::string isolationLevel = "CURSOR_STABILITY";
  std::string dynamicSections = "32";
  std::string charSubType = "SYSTEM_DEFAULT";
  std::string action = "REPLACE";
  std::string grantExecute = "1";
  std::string grantAuthid = "PUBLIC";
};

// With a location the line names host MVSSPC, the location and the collection; without one it
// names host UDB and uses the database for both /l and /collection. The double blanks, as in
// "DEFAULT  /host", belong to the expected text and must stay.
inline std::string defaultLine(const BindProfile& p) {
  bool mvs = !p.location.empty();
  std::string line = " /button DEFAULT ";
  line += mvs ? " /host MVSSPC " : " /host UDB ";
  line += " /l " + (mvs ? p.location : p.database);
  line += " /resourcerelease " + p.resourceRelease;
  if (!p.packageOwner.empty()) line += " /packageowner " + p.packageOwner;
  line += " /stringdelimiter " + p.stringDelimiter;
  line += " /decimaldelimiter " + p.decimalDelimiter;
  line += " /decimalprecision " + p.decimalPrecision;
  line += " /collection " + (mvs ? p.collection : p.database);
  line += " /package " + p.package;
  line += " /d " + p.package;
  line += " /isolationlevel " + p.isolationLevel;
  line += " /dynamicsections " + p.dynamicSections;
  line += " /defaultchar " + p.charSubType;
  return line;
}

// The defaults give " /button BIND  /action REPLACE /d DEF00 /l LOC1 /grantexecute PUBLIC".
inline std::string bindLine(const BindProfile& p) {
  bool mvs = !p.location.empty();
  std::string line = " /button BIND ";
  line += " /action " + p.action;
  line += " /d " + p.package;
  line += " /l " + (mvs ? p.location : p.database);
  // atoi turns empty or non-numeric text into 0, so the grant is then left out.
  if (std::atoi(p.grantExecute.c_str()) == 1) line += " /grantexecute " + p.grantAuthid;
  return line;
}

// Carries only the package, whatever the location.
inline std::string cleanLine(const BindProfile& p) {
  return " /button CLEAN  /d " + p.package;
}
