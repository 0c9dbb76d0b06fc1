#include "core/platform/process_list.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace ZolvaInstaller::Core::Platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

QString ExecutableOf(const char* pidText)
{
    std::array<char, 4096> buffer {};
    const QByteArray exe = QByteArray("/proc/") + pidText + "/exe";
    const ssize_t length = readlink(exe.constData(), buffer.data(), buffer.size() - 1);
    if (length > 0) {
        return QFile::decodeName(QByteArray(buffer.data(), int(length)));
    }
    // Another user's process: its command line is readable, its executable
    // link is not. Only an absolute first argument says where it lies.
    const QByteArray cmdline = QByteArray("/proc/") + pidText + "/cmdline";
    const int fd = open(cmdline.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return QString();
    }
    const ssize_t read = ::read(fd, buffer.data(), buffer.size() - 1);
    close(fd);
    if (read <= 0 || buffer[0] != '/') {
        return QString();
    }
    buffer[size_t(read)] = '\0';
    return QFile::decodeName(QByteArray(buffer.data()));
}

}  // namespace

QList<RunningProcess> ListRunningProcesses()
{
    QList<RunningProcess> processes;
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc) {
        return processes;
    }
    while (const dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0) {
            continue;
        }
        processes.append(RunningProcess{int(pid), ExecutableOf(entry->d_name)});
    }
    return processes;
}

}  // namespace ZolvaInstaller::Core::Platform
