/*
 * Answers questions about processes by reading their /proc entries afresh on each call; no process
 * data is cached. The status list feeds each listed id to the stat reader, while the child,
 * command-line and environment readers go straight to the files of the pid they are given. A
 * process can end between two steps, so a failed open gives an empty or false result rather than
 * an error, and answers taken at different moments may disagree.
 */
#include "core/platform/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>

#include <array>
#include <cstdlib>
#include <memory>

namespace ZolvaInstaller::Core::Platform {

namespace {

struct ProcFolderCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Closes the descriptor on every return path and leaves a negative one, from a failed open, alone.
// A copy would close the same descriptor twice.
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
    // A line longer than 1023 bytes is cut, which is enough as only the four fields after the name
    // are used.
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
    // Skips the ")" and the space after it: "7 (a) b) S 1 7 7 0" leaves "S 1 7 7 0", so the parent
    // is 1 and the group and session are 7.
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    if (fields.size() < 4 || fields[0].isEmpty()) {
        return {};
    }
    ProcessStatus status;
    status.pid = pid;
    status.zombie = fields[0] == "Z" || fields[0] == "X";
    status.stopped = fields[0] == "T";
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
        // The whole name must be a number: "123" is kept, "self" and "12a" are not.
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
        // A process that ended after it was listed comes back with pid 0 and is left out.
        if (status.pid != 0) {
            processes.append(status);
        }
    }
    return processes;
}

namespace {

// The whole of a small /proc file; empty when it cannot be read.
QByteArray ReadProcFile(const QByteArray& path)
{
    const StatusFileCloser file{open(path.constData(), O_RDONLY | O_CLOEXEC)};
    QByteArray content;
    if (file.fd < 0) {
        return content;
    }
    std::array<char, 4096> buffer {};
    for (;;) {
        const ssize_t read = ::read(file.fd, buffer.data(), buffer.size());
        // The size is tested before the append, so the content can end up to 4096 bytes past 1
        // MiB. A read error midway returns what came before it.
        if (read <= 0 || content.size() > (1 << 20)) {
            return content;
        }
        content.append(buffer.data(), qsizetype(read));
    }
}

}  // namespace

QList<int> ChildrenOf(int pid)
{
    QList<int> children;
    const QByteArray tasks = "/proc/" + QByteArray::number(pid) + "/task";
    std::unique_ptr<DIR, ProcFolderCloser> folder(opendir(tasks.constData()));
    if (!folder) {
        return children;
    }
    while (const dirent* entry = readdir(folder.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        for (const QByteArray& child :
             ReadProcFile(tasks + '/' + entry->d_name + "/children").split(' ')) {
            // The list ends with a space, so "12 34 " splits into "12", "34" and an empty piece,
            // which converts to 0 and is dropped.
            if (const int id = child.trimmed().toInt(); id > 0 && !children.contains(id)) {
                children.append(id);
            }
        }
    }
    return children;
}

QStringList CommandLineOf(int pid)
{
    QStringList arguments;
    QByteArray line = ReadProcFile("/proc/" + QByteArray::number(pid) + "/cmdline");
    // Each argument ends with a NUL. Dropping just the last one avoids a false empty argument at
    // the end, yet keeps a real one: "ls\0\0" gives "ls" and "".
    if (line.endsWith('\0')) {
        line.chop(1);
    }
    // Zombies and kernel threads have an empty command line; splitting it would give one empty
    // argument instead of none.
    if (line.isEmpty()) {
        return arguments;
    }
    static const QRegularExpression openFile(QStringLiteral("^/proc/\\d+/fd/\\d+$"));
    for (const QByteArray& argument : line.split('\0')) {
        QString text = QString::fromLocal8Bit(argument);
        if (openFile.match(text).hasMatch()) {
            std::array<char, 4096> target {};
            // readlink adds no NUL, so the length bounds the text; when it fails, the argument
            // stays as it was.
            const ssize_t length = ::readlink(argument.constData(), target.data(), target.size() - 1);
            if (length > 0) {
                text = QString::fromLocal8Bit(target.data(), qsizetype(length));
            }
        }
        arguments.append(text);
    }
    return arguments;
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
                // Only a full match counts: for the entry "A=1", "A=12" turns to -1 at the 2, and
                // "A=" ends with 2 of 3 bytes matched. The count lives outside the read loop, so
                // an entry split over two reads still matches.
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

QByteArray EnvironmentValue(int pid, const QByteArray& name)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/environ";
    const StatusFileCloser file{open(path.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return {};
    }
    // One entry at a time, each kept only while it may be the one asked for.
    constexpr qsizetype longest = 64 * 1024;
    const QByteArray prefix = name + '=';
    std::array<char, 8192> buffer {};
    QByteArray entry;
    bool skipping = false; // the current entry is not the one, or too long
    for (;;) {
        const ssize_t read = ::read(file.fd, buffer.data(), buffer.size());
        if (read <= 0) {
            return {};
        }
        for (ssize_t i = 0; i < read; ++i) {
            const char c = buffer[size_t(i)];
            if (c == '\0') {
                if (!skipping && entry.startsWith(prefix)) {
                    // Only the prefix is cut off, so a value may itself hold "=": "A=b=c" gives
                    // "b=c" for "A".
                    return entry.mid(prefix.size());
                }
                entry.clear();
                skipping = false;
            } else if (!skipping) {
                entry.append(c);
                // With the prefix "A=", "B" is given up at its first byte and "AB" at its second.
                // A value of exactly 65536 bytes still fits; one more byte makes the rest of the
                // entry be skipped up to its NUL.
                skipping = entry.size() > longest + prefix.size() ||
                           (entry.size() <= prefix.size() && !prefix.startsWith(entry));
            }
        }
    }
}

}  // namespace ZolvaInstaller::Core::Platform
