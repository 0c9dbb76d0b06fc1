#include "installclient/package/user_log_folder.h"

#include "core/core_constants.h"
#include "core/io/io_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int value = -1) : value(value) {}
    ~Descriptor()
    {
        if (value >= 0) {
            ::close(value);
        }
    }
    Descriptor(Descriptor&& other) noexcept : value(std::exchange(other.value, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;

    int Get() const { return value; }
    bool IsOpen() const { return value >= 0; }

private:
    int value;
};

QByteArray Native(const QString& name)
{
    return QFile::encodeName(name);
}

// What the entry `name` in `folder` is, without following a link; 0 when
// nothing is there.
mode_t EntryType(int folder, const QByteArray& name)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return 0;
    }
    return status.st_mode & S_IFMT;
}

// What stands at a name where a folder or a file (`expected`) of ours
// belongs.
QString InTheWay(mode_t type, const QString& expected)
{
    return type == S_IFLNK ? QStringLiteral("a symbolic link is in the way")
                           : QStringLiteral("something that is not a %1 is in the way").arg(expected);
}

// Opens the installation folder's "logs" as a folder, never through a link.
// With `make`, a missing one is created first.
Descriptor OpenLogsFolder(int installFolder, bool make, int& error)
{
    const QByteArray name = Native(Core::userLogFileFolderName);
    if (make && ::mkdirat(installFolder, name.constData(), 0755) != 0 && errno != EEXIST) {
        error = errno;
        return Descriptor();
    }
    Descriptor folder(
        ::openat(installFolder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    error = folder.IsOpen() ? 0 : errno;
    return folder;
}

// Copies the open `source` into a new file `name` of `folder`; false with
// `error` set when it cannot. Nothing at that name is replaced: the data goes
// to a fresh file first, which then takes the name only while it is free.
bool CopyInto(int source, mode_t mode, int folder, const QByteArray& name, int& error)
{
    const QByteArray part = "." + name + "." + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + ".part";
    Descriptor target(
        ::openat(folder, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!target.IsOpen()) {
        error = errno;
        return false;
    }
    bool written = ::fchmod(target.Get(), mode & 0777) == 0;
    char buffer[64 * 1024];
    while (written) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            written = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; written && done < got;) {
            const ssize_t put = ::write(target.Get(), buffer + done, size_t(got - done));
            written = put > 0 || (put < 0 && errno == EINTR);
            done += put > 0 ? put : 0;
        }
    }
    written = written && ::fsync(target.Get()) == 0;
    if (written && ::renameat2(folder, part.constData(), folder, name.constData(), RENAME_NOREPLACE) != 0) {
        // A file system without the no-replace rename takes a second link,
        // which fails just as well on a taken name.
        written = errno == EINVAL && ::linkat(folder, part.constData(), folder, name.constData(), 0) == 0;
        if (written) {
            ::unlinkat(folder, part.constData(), 0);
        }
    }
    error = written ? 0 : errno;
    if (!written) {
        ::unlinkat(folder, part.constData(), 0);
        return false;
    }
    ::fsync(folder);
    return true;
}

} // namespace

UserLogFolder::UserLogFolder(const QString& installDir) : installDir(QDir::cleanPath(installDir)) {}

QString UserLogFolder::Path() const
{
    return Core::IO::JoinPath(installDir, Core::userLogFileFolderName);
}

QString UserLogFolder::CopyPath(const QString& userLog) const
{
    return Core::IO::JoinPath(Path(), QFileInfo(userLog).fileName());
}

bool UserLogFolder::Copy(const QString& userLog) const
{
    const QString copy = CopyPath(userLog);
    const auto refuse = [&](const QString& reason) {
        throw Core::IO::IOException(QString("The user log is not copied to '%1': %2.").arg(copy, reason));
    };
    if (!QDir::isAbsolutePath(installDir)) {
        refuse(QString("the installation folder '%1' is not an absolute path").arg(installDir));
    }
    const Descriptor install(::open(Native(installDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!install.IsOpen()) {
        refuse(QString("the installation folder cannot be opened: %1").arg(ErrorText(errno)));
    }
    int error = 0;
    const Descriptor logs = OpenLogsFolder(install.Get(), true, error);
    if (!logs.IsOpen()) {
        const mode_t type = EntryType(install.Get(), Native(Core::userLogFileFolderName));
        refuse(type != 0 && type != S_IFDIR ? InTheWay(type, "folder")
                                            : QString("'%1' cannot be opened: %2").arg(Path(), ErrorText(error)));
    }
    const QByteArray name = Native(QFileInfo(userLog).fileName());
    if (const mode_t type = EntryType(logs.Get(), name); type == S_IFREG) {
        Log::LogInfo(QString("The user log's copy '%1' is there already and is kept.").arg(copy));
        return true;
    } else if (type != 0) {
        refuse(InTheWay(type, "file"));
    }
    const Descriptor source(::open(Native(userLog).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!source.IsOpen() || ::fstat(source.Get(), &status) != 0) {
        refuse(QString("the user log '%1' cannot be read: %2").arg(userLog, ErrorText(errno)));
    }
    if (!CopyInto(source.Get(), status.st_mode, logs.Get(), name, error)) {
        // A name taken meanwhile counts as it would have before.
        const mode_t type = error == EEXIST ? EntryType(logs.Get(), name) : 0;
        if (type == S_IFREG) {
            return true;
        }
        refuse(type != 0 ? InTheWay(type, "file") : ErrorText(error));
    }
    Log::LogInfo(QString("User log file is copied to '%1'.").arg(copy));
    return true;
}

QStringList UserLogFolder::RemoveCopies(const QString& productObjectId, EmptyInstallFolder installFolder) const
{
    QStringList removed;
    if (installDir.isEmpty() || !QDir::isAbsolutePath(installDir) || productObjectId.isEmpty()) {
        return removed;
    }
    const Descriptor install(::open(Native(installDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!install.IsOpen()) {
        return removed;
    }
    int error = 0;
    const Descriptor logs = OpenLogsFolder(install.Get(), false, error);
    if (!logs.IsOpen()) {
        const mode_t type = EntryType(install.Get(), Native(Core::userLogFileFolderName));
        if (type != 0) {
            Log::LogWarning(QString("User log files are not removed from '%1': %2.")
                                .arg(Path(), type == S_IFDIR ? ErrorText(error) : InTheWay(type, "folder")));
        }
        return removed;
    }
    // The names "*<object id>*.log", matched literally: an object id may
    // hold characters that a wildcard would read.
    static const QString suffix = QStringLiteral(".log");
    QList<QByteArray> names;
    if (DIR* listing = ::fdopendir(::fcntl(logs.Get(), F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name.endsWith(suffix) && name.chopped(suffix.size()).contains(productObjectId)) {
                names.append(entry->d_name);
            }
        }
        ::closedir(listing);
    }
    for (const QByteArray& name : names) {
        // Files and links go as entries; a folder of such a name stays.
        const mode_t type = EntryType(logs.Get(), name);
        if (type == S_IFDIR || type == 0) {
            continue;
        }
        const QString path = Core::IO::JoinPath(Path(), QFile::decodeName(name));
        if (::unlinkat(logs.Get(), name.constData(), 0) == 0) {
            Log::LogInfo(QString("The user log's copy '%1' is removed.").arg(path));
            removed.append(path);
        } else {
            Log::LogWarning(QString("Cannot remove the user log's copy '%1': %2").arg(path, ErrorText(errno)));
        }
    }
    // Each only when empty: rmdir refuses a folder that still holds anything,
    // and a link at the installation folder's name is not a folder to it.
    if (::unlinkat(install.Get(), Native(Core::userLogFileFolderName).constData(), AT_REMOVEDIR) == 0) {
        Log::LogInfo(QString("Removed the empty folder '%1'.").arg(Path()));
        if (installFolder == EmptyInstallFolder::Keep) {
            Log::LogInfo(QString("The installation folder '%1' was there before the install and stays.").arg(installDir));
        } else if (::rmdir(Native(installDir).constData()) == 0) {
            Log::LogInfo(QString("Removed the empty folder '%1'.").arg(installDir));
        }
    }
    return removed;
}

} // namespace ZolvaInstaller::InstallClient
