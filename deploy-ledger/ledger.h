#pragma once

#include <ctime>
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

// Runs the tool: `arguments` are the command-line arguments after the
// program name, `now` the time of the record, `console` the standard output.
// Returns the exit code. Without a home folder nothing is written and the
// result is 1. A log folder the run made itself is removed after a success.
int Run(const std::vector<std::string>& arguments, std::time_t now, std::ostream& console);

}  // namespace ZolvaInstaller::DeployLedger
