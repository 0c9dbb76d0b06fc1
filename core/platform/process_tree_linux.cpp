#include "core/platform/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace ZolvaInstaller::Core::Platform {

namespace {

struct ProcFolderCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct StatusFileCloser {
    int fd;
    ~StatusFileCloser()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

}  // namespace

ProcessStatus ReadProcessStatus(int pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const StatusFileCloser file{open(path.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return {};
    }
    std::array<char, 1024> buffer {};
    const ssize_t read = ::read(file.fd, buffer.data(), buffer.size() - 1);
    if (read <= 0) {
        return {};
    }
    // The name, in parentheses, may hold anything: the fields that follow
    // come after its last ")" (state, parent, group, session, ...).
    const QByteArray stat(buffer.data(), int(read));
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0) {
        return {};
    }
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    if (fields.size() < 4 || fields[0].isEmpty()) {
        return {};
    }
    ProcessStatus status;
    status.pid = pid;
    status.zombie = fields[0] == "Z" || fields[0] == "X";
    status.parent = fields[1].toInt();
    status.group = fields[2].toInt();
    status.session = fields[3].toInt();
    return status;
}

QList<int> ListProcessIds()
{
    QList<int> ids;
    std::unique_ptr<DIR, ProcFolderCloser> proc(opendir("/proc"));
    if (!proc) {
        return ids;
    }
    while (const dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && pid > 0) {
            ids.append(int(pid));
        }
    }
    return ids;
}

QList<ProcessStatus> ListProcessStatuses()
{
    QList<ProcessStatus> processes;
    for (const int pid : ListProcessIds()) {
        const ProcessStatus status = ReadProcessStatus(pid);
        if (status.pid != 0) {
            processes.append(status);
        }
    }
    return processes;
}

bool EnvironmentHolds(int pid, const QByteArray& entry)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/environ";
    const StatusFileCloser file{open(path.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return false;
    }
    // Entries are NUL-ended; one is matched as it streams past, so an
    // environment of any size is read in fixed memory.
    std::array<char, 8192> buffer {};
    qsizetype matched = 0; // bytes of `entry` matched at the start of the current entry; -1: no match
    for (;;) {
        const ssize_t read = ::read(file.fd, buffer.data(), buffer.size());
        if (read <= 0) {
            return false;
        }
        for (ssize_t i = 0; i < read; ++i) {
            const char c = buffer[size_t(i)];
            if (c == '\0') {
                if (matched == entry.size()) {
                    return true;
                }
                matched = 0;
            } else if (matched >= 0 && matched < entry.size() && entry[matched] == c) {
                ++matched;
            } else {
                matched = -1;
            }
        }
    }
}

}  // namespace ZolvaInstaller::Core::Platform
