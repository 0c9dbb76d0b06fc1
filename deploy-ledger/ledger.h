#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace ZolvaInstaller::DeployLedger {

inline constexpr const char* dumpSubDir = "/.zolva";
inline constexpr const char* dumpfileName = "zolva-sw-deploy-ledger.json";
inline constexpr const char* logFileName = "zolva-sw-deploy-ledger.json.log";

// The "HOME" value, or an empty text.
std::string getHomeDir();

// Runs the tool: `arguments` are the command-line arguments after the
// program name, `now` the time of the record, `console` the standard output.
// Returns the exit code.
int Run(const std::vector<std::string>& arguments, std::time_t now, std::ostream& console);

}  // namespace ZolvaInstaller::DeployLedger
