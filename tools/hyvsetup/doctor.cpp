// doctor: runs the checks (doctor.h), applies the repairs when asked, prints the
// findings (text or JSON) and turns the worst one left into the exit status.
#include "doctor.h"

#include <strings.h>

#include <cstring>
#include <cstdio>
#include <string>

#include "commands.h"
#include "file_dsn.h"
#include "output.h"

// The reference points into the vector, so the caller must finish filling in evidence and fix
// before the next add, which may move the findings.
Finding& DoctorReport::add(Severity severity, const std::string& id, const std::string& summary,
                           const std::string& advice) {
  Finding finding;
  finding.severity = severity;
  finding.id = id;
  finding.summary = summary;
  finding.advice = advice;
  findings.push_back(std::move(finding));
  return findings.back();
}

// An empty value is returned as it is, so the output still shows that no password is set. The
// listed names are compared without regard to case, and the substring test below also catches keys
// such as ProxyPassword.
std::string maskedValue(const std::string& key, const std::string& value) {
  static const char* const secretKeys[] = {"PWD", "Password", "Passwd", "PassPhrase"};
  for (const char* secret : secretKeys)
    if (strcasecmp(key.c_str(), secret) == 0) return value.empty() ? value : "********";
  if (strcasestr(key.c_str(), "password") != nullptr) return value.empty() ? value : "********";
  return value;
}

namespace {

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::info: return "info";
    case Severity::warning: return "warning";
    case Severity::error: return "error";
  }
  return "info";
}

void printText(const DoctorReport& report) {
  for (const Finding& f : report.findings) {
    // The first column is seven wide, the length of "warning", so that the ids line up.
    std::printf("%-7s %s: %s%s\n", severityName(f.severity), f.id.c_str(), printable(f.summary).c_str(),
                f.fixed ? " (fixed)" : "");
    for (const auto& line : f.evidence) std::printf("        %s\n", printable(line).c_str());
    if (!f.advice.empty() && !f.fixed) std::printf("        what to do: %s\n", printable(f.advice).c_str());
    if (f.fix.kind != FixKind::none && !f.fixed)
      std::printf("        --fix will %s\n", printable(describeFix(f.fix)).c_str());
  }
}

// errors and warnings leave out repaired findings, but the array lists those too, with "fixed":
// true, so the counts can be lower than the number of entries.
void printJson(const DoctorReport& report, int errors, int warnings) {
  std::string json = "{\"errors\": " + std::to_string(errors) + ", \"warnings\": " + std::to_string(warnings) +
                     ", \"findings\": [";
  for (size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    json += std::string(i ? ",\n " : "\n ") + "{\"severity\": " + jsonString(severityName(f.severity)) +
            ", \"id\": " + jsonString(f.id) + ", \"summary\": " + jsonString(f.summary) + ", \"evidence\": [";
    for (size_t e = 0; e < f.evidence.size(); ++e) json += (e ? ", " : "") + jsonString(f.evidence[e]);
    json += "], \"advice\": " + jsonString(f.advice) + ", \"fix\": ";
    json += f.fix.kind == FixKind::none ? std::string("null") : jsonString(describeFix(f.fix));
    json += std::string(", \"fixed\": ") + (f.fixed ? "true" : "false") + "}";
  }
  std::printf("%s]}\n", json.c_str());
  noteJsonResult();  // the findings are the result, also when the status says warnings or errors
}

}  // namespace

int runDoctor(const CommandLine& line) {
  DoctorReport report;
  const OdbcFiles files = odbcFiles();
  // A file data source is taken first, then a named one; the installation as a whole is checked
  // only when neither is given.
  if (line.fileDsn) {
    std::string path, problem;
    if (!resolveFileDsnPath(line.fileDsn, files, &path, &problem)) return complain(exitUsage, problem);
    checkFileDsn(files, path, line.timeoutSeconds, &report);
  } else if (line.dsn) {
    checkDataSource(files, line.dsn, line.timeoutSeconds, &report);
  } else {
    checkInstallation(files, &report);
  }
  // Repairs run before the count, so that a finding marked fixed no longer affects the status.
  // With JSON the list of repairs goes to stderr, to keep stdout one JSON document.
  if (line.fix) applyFixes(&report, line.dryRun, line.json ? stderr : stdout);

  int errors = 0, warnings = 0;
  for (const Finding& f : report.findings) {
    if (f.fixed) continue;
    if (f.severity == Severity::error) ++errors;
    if (f.severity == Severity::warning) ++warnings;
  }
  if (line.json) {
    printJson(report, errors, warnings);
  } else {
    printText(report);
    // Info findings are in neither count, so this line can follow a list of them.
    if (errors + warnings == 0) std::printf("No problems found.\n");
    else std::printf("%d error%s, %d warning%s.\n", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
  }
  // One error outweighs any number of warnings: 1 error and 3 warnings give 21, 3 warnings alone
  // give 20.
  if (errors) return doctorErrors;
  if (warnings) return doctorWarnings;
  return exitDone;
}
