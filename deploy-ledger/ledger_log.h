#pragma once

#include <fstream>
#include <string>

namespace ZolvaInstaller::DeployLedger {

// The tool's own log: plain lines, no time stamps or levels. A log file that
// cannot be opened only switches logging off.
class Logger {
public:
    explicit Logger(const std::string& path);

    void PrintLog(const std::string& message);
    bool IsOpen() const { return file.is_open(); }

private:
    std::ofstream file;
};

}  // namespace ZolvaInstaller::DeployLedger
