// File data sources: a .dsn file whose [ODBC] section holds DRIVER= and the settings,
// which a connection string's FILEDSN= reads. The tool writes them through the
// installer's SQLWriteFileDSN and reads them through SQLReadFileDSN, so that what it
// writes is what every driver manager reads.
//
// Where a file data source lies (resolveFileDsnPath): a name without a '/' lies in the
// installer's file data source directory ([ODBC] FileDSNPath of odbcinst.ini), as the
// installer places it; a path with a '/' is taken relative to the current directory;
// ".dsn" is added when the name lacks it, as the installer adds it.
//
// One thread at a time (the installer's error list is process-wide).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "doctor.h"

// The absolute path of the file data source given; false with one line in *problem.
bool resolveFileDsnPath(const std::string& given, const OdbcFiles& files, std::string* path,
                        std::string* problem);

// The entries of the [ODBC] section of the file at path (which must exist: the
// installer's reader creates a missing file), in file order, values exactly as the
// installer reads them. False with one line in *problem when the file cannot be read
// or has no [ODBC] section.
bool readFileDsn(const std::string& path, std::vector<std::pair<std::string, std::string>>* entries,
                 std::string* problem);

// The keywords of a file data source that are not settings: they say where the
// settings come from (DRIVER, DSN, FILEDSN, SAVEFILE).
bool isFileDsnKeyword(const std::string& key);

// export NAME --file-dsn PATH.
int runExportFileDsn(const CommandLine& line);
// add NAME --from-file-dsn PATH [KEY=VALUE ...]: the file's settings, then the command
// line's (which replace the file's for the same setting), checked as any add.
int runAddFromFileDsn(const CommandLine& line);
