#include "core/platform/process_list.h"

#include "core/platform/process_tree.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace ZolvaInstaller::Core::Platform {

namespace {

// The link text of /proc/<pid>/exe names a program that was replaced or
// removed on disk with " (deleted)" appended. The program still has its
// path: drop the mark, unless the text is the real name of the running file.
QByteArray WithoutDeletedMark(const QByteArray& exeLink, const QByteArray& target)
{
    static const QByteArray mark(" (deleted)");
    if (!target.endsWith(mark)) {
        return target;
    }
    struct stat running {};
    struct stat named {};
    if (stat(exeLink.constData(), &running) == 0 && stat(target.constData(), &named) == 0 &&
        running.st_dev == named.st_dev && running.st_ino == named.st_ino) {
        return target;
    }
    return target.left(target.size() - mark.size());
}

QString ExecutableOf(const char* pidText)
{
    std::array<char, 4096> buffer {};
    const QByteArray exe = QByteArray("/proc/") + pidText + "/exe";
    const ssize_t length = readlink(exe.constData(), buffer.data(), buffer.size() - 1);
    if (length > 0) {
        return QFile::decodeName(WithoutDeletedMark(exe, QByteArray(buffer.data(), int(length))));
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
    for (const int pid : ListProcessIds()) {
        const QByteArray pidText = QByteArray::number(pid);
        processes.append(RunningProcess{pid, ExecutableOf(pidText.constData()), ReadProcessStatus(pid).parent});
    }
    return processes;
}

}  // namespace ZolvaInstaller::Core::Platform
