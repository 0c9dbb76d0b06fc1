/*
 * Answers questions about paths and the files and volumes they name, changing nothing on disk. A
 * path need not exist yet: the volume queries climb to the nearest existing directory with
 * GetExistingDir and ask about the volume that holds it, through ReadyVolume, which throws
 * CoreException when either step fails. The other functions show trouble in their result instead,
 * as an empty string, a bit, false or a fallback value. No state is kept between calls, so an
 * answer holds only for the moment it was taken.
 */
#include "core/io/file_queries.h"

#include "core/core_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTextCodec>
#include <QUuid>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace ZolvaInstaller::Core::IO {

// Climbs one parent at a time until a directory is found: for "/data/app/x.bin" with only "/data"
// there, it tests the file, "/data/app" and then "/data". A bare relative name ends at ".", so the
// working directory is returned.
QString GetExistingDir(const QString& path)
{
    if (path.isEmpty()) {
        return QString();
    }
    QString current = path;
    while (!QFileInfo(current).isDir()) {
        const QString parent = QFileInfo(current).path();
        // The parent of "/" is "/" itself; without this test the climb would never end.
        if (parent == current) {
            return QString();
        }
        current = parent;
    }
    return GetAbsolutePath(QFileInfo(current).absoluteFilePath());
}

QString GetAbsolutePath(const QString& path)
{
    if (path.isEmpty()) {
        return QString();
    }
    return GetLongPath(path);
}

QString GetResolvedPath(const QString& path)
{
    if (path.isEmpty()) {
        return QString();
    }
    // Not cleaned before it is resolved: with "link" pointing to "/b/c", "/a/link/.." is "/b" to
    // the system, while cleaning the text first would make it "/a".
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(QFile::encodeName(absolute).toStdString()), error);
    // When the links cannot be resolved, a loop of links for one, the path is only cleaned as
    // text.
    if (error) {
        return QDir::cleanPath(absolute);
    }
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(resolved.string())));
}

QString GetLongPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

namespace {

QStorageInfo ReadyVolume(const QString& path, const char* noDirectoryText, const char* notReadyText,
                         QString& existing)
{
    existing = GetExistingDir(path);
    if (existing.isEmpty()) {
        throw CoreException(QString(noDirectoryText).arg(path));
    }
    QStorageInfo volume(existing);
    if (!volume.isValid() || !volume.isReady()) {
        throw CoreException(QString(notReadyText).arg(existing));
    }
    return volume;
}

}  // namespace

qint64 GetFreeDiskSpace(const QString& path)
{
    QString existing;
    const QStorageInfo volume =
        ReadyVolume(path, "Cannot get free space: failed to get last existing directory in the path '%1'.",
                    "Cannot get free space: volume containing '%1' folder is not valid or not ready to work with.",
                    existing);
    return volume.bytesAvailable();
}

QString GetRootPath(const QString& path)
{
    QString existing;
    const QStorageInfo volume =
        ReadyVolume(path, "Cannot get root path: failed to get last existing directory in the path '%1'.",
                    "Cannot get root path: volume containing '%1' folder is not valid or not ready to work with.",
                    existing);
    return QDir::toNativeSeparators(volume.rootPath());
}

QString GetTempLocation()
{
    if (QFileInfo::exists("/tmp")) {
        return "/tmp";
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString GetTmpFileName(const QString& path)
{
    if (path.isEmpty()) {
        return QString();
    }
    return path + ".tmp";
}

QString GetUserFriendlyNonExistingFileName(const QString& path, int attempts)
{
    if (!QFileInfo::exists(path)) {
        return path;
    }
    // With "x.txt" and "x.txt (1)" taken, the answer is "x.txt (2)": the number follows the
    // extension. With 0 attempts the loop is skipped and a taken path gets the UUID at once.
    for (int i = 1; i <= attempts; ++i) {
        const QString candidate = QString("%1 (%2)").arg(path, QString::number(i));
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return QString("%1 %2").arg(path, QUuid::createUuid().toString(QUuid::WithBraces));
}

QTextCodec* GetFileCodec(const QString& path)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    if (!utf8) {
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return utf8;
    }
    const QByteArray content = file.readAll();
    file.close();
    if (content.isEmpty()) {
        return utf8;
    }
    QTextCodec::ConverterState state;
    // The decoded text is dropped; only the count of invalid sequences in `state` matters.
    utf8->toUnicode(content.constData(), int(content.size()), &state);
    if (state.invalidChars > 0) {
        if (QTextCodec* locale = QTextCodec::codecForLocale()) {
            return locale;
        }
    }
    return utf8;
}

unsigned char CheckPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return PathMissing;
    }
    unsigned char result = PathAccessible;
    if (!info.isReadable()) {
        result |= PathNotReadable;
    }
    if (!info.isWritable()) {
        result |= PathNotWritable;
    }
    if (!info.isExecutable()) {
        result |= PathNotExecutable;
    }
    return result;
}

bool IsPathMaliciousRecursive(const QString&)
{
    return false;
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    // Inode numbers are unique only within one device, so both must match; stat follows links, so
    // a link and its target count as one file.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace ZolvaInstaller::Core::IO
