#pragma once

#include <string>

namespace ZolvaInstaller::DeployLedger {

// The tool's own log: plain lines, no time stamps or levels, one line a
// message (control characters in it shown as escapes). The log is a
// new file at its name (an old file or a link there loses the name first),
// so a link in a shared log folder never leads the log to another file. A
// log file that cannot be made only switches logging off.
class Logger {
public:
    explicit Logger(const std::string& path);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void PrintLog(const std::string& message);
    bool IsOpen() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};

}  // namespace ZolvaInstaller::DeployLedger
