#include "deploy-ledger/ledger_log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

namespace {

int CreateLog(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

Logger::Logger(const std::string& path)
{
    descriptor = CreateLog(path);
    if (descriptor < 0 && errno == EEXIST && unlink(path.c_str()) == 0) {
        descriptor = CreateLog(path);
    }
}

Logger::~Logger()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

void Logger::PrintLog(const std::string& message)
{
    if (descriptor < 0) {
        return;
    }
    const std::string line = message + '\n';
    for (size_t written = 0; written < line.size();) {
        const ssize_t done = write(descriptor, line.data() + written, line.size() - written);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        written += size_t(done);
    }
}

}  // namespace ZolvaInstaller::DeployLedger
