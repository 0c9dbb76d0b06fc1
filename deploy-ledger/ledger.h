#pragma once

#include <ctime>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace ZolvaInstaller::DeployLedger {

inline constexpr const char* dumpSubDir = "/.zolva";
inline constexpr const char* dumpfileName = "zolva-sw-deploy-ledger.json";
inline constexpr const char* logFileName = "zolva-sw-deploy-ledger.json.log";

// The "HOME" value; when it is unset or empty, the effective user's home
// folder from the password database; an empty text when there is none.
std::string getHomeDir();

inline constexpr const char* usageLine = "Usage: deploy-ledger <install-dir> [log-dir]";

// Runs the tool: `arguments` are the command-line arguments after the
// program name, `now` the time of the record, `console` the standard output
// and `errors` the standard error. Returns the exit code: 0 done (or the
// usage asked for with -h or --help), 1 no argument or a record that was not
// written (the reason and the log file on `errors`), 3 an option the tool
// does not know or an empty installation folder (with the usage on
// `errors`); an empty log folder counts as none. A relative installation folder
// is recorded as an absolute one. Without a home folder nothing is written
// and the result is 1. A log folder the run made itself is removed after a
// success.
int Run(const std::vector<std::string>& arguments, std::time_t now, std::ostream& console,
        std::ostream& errors = std::cerr);

}  // namespace ZolvaInstaller::DeployLedger
