#include "deploy-ledger/ledger_log.h"

namespace ZolvaInstaller::DeployLedger {

Logger::Logger(const std::string& path) : file(path, std::ios::out | std::ios::trunc) {}

void Logger::PrintLog(const std::string& message)
{
    if (!file.is_open()) {
        return;
    }
    file << message << '\n';
    file.flush();
}

}  // namespace ZolvaInstaller::DeployLedger
