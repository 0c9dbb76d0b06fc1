/*
 * Writes each message as one escaped line straight to a file descriptor, without buffering. The
 * constructor makes the file; if that fails, descriptor stays negative and PrintLog does nothing.
 */
#include "deploy-ledger/ledger_log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

namespace {

int CreateLog(const std::string& path)
{
    // O_EXCL refuses a name that is already taken, even by a dangling link.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// The message on one line: line feeds and the other control characters
// (tabs aside) shown as escapes, so a folder name cannot add lines of its
// own to the log.
std::string OneLine(const std::string& message)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    line.reserve(message.size() + 1);
    for (const char character : message) {
        // Where char is signed, UTF-8 bytes above 0x7F are negative and would pass for control
        // characters.
        const auto c = static_cast<unsigned char>(character);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            line += "\\x";
            // The high half comes first: 0x1B gives \x1b.
            line += hex[c >> 4];
            line += hex[c & 0xF];
        } else {
            line += character;
        }
    }
    return line;
}

}  // namespace

Logger::Logger(const std::string& path)
{
    descriptor = CreateLog(path);
    // Tried once only: if the name is taken again meanwhile, logging stays off.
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
    const std::string line = OneLine(message) + '\n';
    for (size_t written = 0; written < line.size();) {
        const ssize_t done = write(descriptor, line.data() + written, line.size() - written);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // write may take only part of the line; the next turn sends the rest.
        written += size_t(done);
    }
}

}  // namespace ZolvaInstaller::DeployLedger
