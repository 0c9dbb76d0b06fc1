#include "core/platform/elevation_handover.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

const char* const kHandedOver[] = {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"};

constexpr qint64 kLargestFile = 64 * 1024;

// Write makes "<temporary folder>/zolva-elevation-XXXXXX/environment".
constexpr char kFolderPrefix[] = "zolva-elevation-";
constexpr char kFileName[] = "environment";

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return false;
        }
        written += step;
    }
    return true;
}

// The user who started the elevation: the elevating tool names them; else
// the one this program runs for.
uid_t InvokingUser()
{
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        if (const char* value = std::getenv(name)) {
            bool ok = false;
            const uint uid = QByteArray(value).toUInt(&ok);
            if (ok) {
                return uid_t(uid);
            }
        }
    }
    return ::getuid();
}

// Whether the opened entry is of `owner`, of the type `type` (S_IFREG,
// S_IFDIR) and writable by no one else; `status` receives what fstat said.
bool PrivateEntry(int fd, uid_t owner, mode_t type, struct stat& status)
{
    return ::fstat(fd, &status) == 0 && (status.st_mode & S_IFMT) == type && status.st_uid == owner &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Reads the whole opened file if it is a private regular file of `owner` of
// at most `largest` bytes; closes it.
bool ReadPrivateFile(int fd, uid_t owner, qint64 largest, QByteArray& content)
{
    content.clear();
    struct stat status {};
    const bool usable = PrivateEntry(fd, owner, S_IFREG, status) && status.st_size <= largest;
    bool complete = usable;
    if (usable) {
        content.resize(qsizetype(status.st_size));
        qsizetype read = 0;
        while (read < content.size()) {
            const ssize_t step = ::read(fd, content.data() + read, size_t(content.size() - read));
            if (step < 0 && errno == EINTR) {
                continue;
            }
            if (step <= 0) {
                break;
            }
            read += step;
        }
        complete = read == content.size();
        content.truncate(read);
    }
    ::close(fd);
    if (!complete) {
        content.clear();
    }
    return complete;
}

}  // namespace

bool ElevationHandover::IsHandedOver(const QString& name)
{
    for (const char* handed : kHandedOver) {
        if (name == QLatin1String(handed)) {
            return true;
        }
    }
    return false;
}

QString ElevationHandover::Write(const QList<QString>& assignments)
{
    QByteArray folderPattern = QFile::encodeName(QDir::tempPath()) + "/" + kFolderPrefix + "XXXXXX";
    if (::mkdtemp(folderPattern.data()) == nullptr) {
        return QString();
    }
    const QByteArray path = folderPattern + "/" + kFileName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::rmdir(folderPattern.constData());
        return QString();
    }
    QByteArray content;
    for (const QString& assignment : assignments) {
        content += assignment.toUtf8() + '\0';
    }
    const bool written = WriteAll(fd, content);
    ::close(fd);
    if (!written) {
        Remove(QFile::decodeName(path));
        return QString();
    }
    return QFile::decodeName(path);
}

void ElevationHandover::Remove(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const QByteArray file = QFile::encodeName(path);
    ::unlink(file.constData());
    ::rmdir(QFile::encodeName(QFileInfo(path).absolutePath()).constData());
}

bool ElevationHandover::ReadPrivate(const QString& path, qint64 largest, QByteArray& content)
{
    content.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The parent removes the file once this program has ended: a path
    // handed to a program with administrator rights is never removed by it.
    return ReadPrivateFile(fd, InvokingUser(), largest, content);
}

bool ElevationHandover::TakePrivate(const QString& path, qint64 largest, QByteArray& content)
{
    content.clear();
    const QFileInfo named(path);
    const QByteArray folderPath = QFile::encodeName(named.absolutePath());
    const QByteArray fileName = QFile::encodeName(named.fileName());
    // Only what Write made is ever removed: a mistyped path naming a file of
    // the user's own is refused, not deleted.
    if (fileName != kFileName || !QFileInfo(named.absolutePath()).fileName().startsWith(QLatin1String(kFolderPrefix))) {
        return false;
    }
    // The file is read and removed through its opened folder: a folder put
    // at its name meanwhile is neither read nor emptied.
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    struct stat folderStatus {};
    const uid_t self = ::geteuid();
    int fd = -1;
    if (PrivateEntry(folder, self, S_IFDIR, folderStatus)) {
        fd = ::openat(folder, fileName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        ::close(folder);
        return false;
    }
    const bool read = ReadPrivateFile(fd, self, largest, content);
    if (read) {
        ::unlinkat(folder, fileName.constData(), 0);
        // Only an empty folder goes, and never one that is not the one
        // opened (rmdir does not follow a link put at its name).
        struct stat now {};
        if (::lstat(folderPath.constData(), &now) == 0 && now.st_dev == folderStatus.st_dev &&
            now.st_ino == folderStatus.st_ino) {
            ::rmdir(folderPath.constData());
        }
    }
    ::close(folder);
    return read;
}

void ElevationHandover::Take()
{
    const char* named = std::getenv(Variable);
    if (named == nullptr) {
        return;
    }
    const QString path = QFile::decodeName(named);
    ::unsetenv(Variable);
    // Only of a size the few variables can take.
    QByteArray content;
    ReadPrivate(path, kLargestFile, content);
    for (const QByteArray& assignment : content.split('\0')) {
        const qsizetype equals = assignment.indexOf('=');
        if (equals <= 0 || !IsHandedOver(QString::fromUtf8(assignment.left(equals)))) {
            continue;
        }
        ::setenv(assignment.left(equals).constData(), assignment.mid(equals + 1).constData(), 1);
    }
}

}  // namespace ZolvaInstaller::Core::Platform
