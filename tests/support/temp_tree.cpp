/*
 * Creates, reads, copies and describes folder trees for tests. A TempTree resolves relative names
 * against its own temporary folder and hands writing to WriteFileAt, while the free functions take
 * paths as they are given. ModesBelow, OwnersBelow and NotOwnedBy share one lstat walk and differ
 * in the text they make of an entry. SnapshotTree walks by itself, since it reads file content and
 * link targets as well.
 */
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {

TempTree::TempTree()
{
    // QTemporaryDir reports a failed creation through isValid() and does not throw, so the
    // constructor does; the other methods can then rely on the folder.
    if (!dir.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
}

QString TempTree::Join(const QString& relative) const
{
    return dir.filePath(relative);
}

QString TempTree::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Join(relative);
    WriteFileAt(path, content);
    return path;
}

QString TempTree::MakeDir(const QString& relative) const
{
    const QString path = Join(relative);
    if (!QDir().mkpath(path)) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

QString EntryState(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return "missing";
    }
    // The mode's type bits choose the source: a link's target stands in for content, and other
    // entries go to ReadFile, which throws for a folder because it cannot be opened as a file.
    const QByteArray content = S_ISLNK(status.st_mode) ? QFile::encodeName(QFile::symLinkTarget(path))
                                                        : ReadFile(path);
    // A 0644 file of user and group 1000 that holds "ab" gives "100644 1000:1000 6162", since
    // st_mode carries the file type too.
    return QString("%1 %2:%3 %4")
        .arg(QString::number(status.st_mode, 8))
        .arg(status.st_uid)
        .arg(status.st_gid)
        .arg(QString::fromLatin1(content.toHex()));
}

bool IsPresent(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is asked about as
    // well.
    return info.exists() || info.isSymLink();
}

void WriteFileAt(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator walk(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // The rest of the path keeps its leading slash: from "/a/src" to "/b", "/a/src/x/y"
        // becomes "/b/x/y". This needs `from` without a trailing slash.
        const QString target = to + path.mid(from.size());
        if (walk.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::copy(path, target);
        }
    }
}

namespace {

// Every entry below the root, described from what lstat tells of it.
QMap<QString, QString> DescribedBelow(const QString& root, const std::function<QString(const struct stat&)>& describe)
{
    QMap<QString, QString> described;
    // QDir::System adds entries Qt otherwise leaves out, such as dangling links, pipes and
    // sockets.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
            described.insert(QDir(root).relativeFilePath(path), describe(status));
        }
    }
    return described;
}

} // namespace

QMap<QString, QString> ModesBelow(const QString& root)
{
    return DescribedBelow(root, [](const struct stat& status) {
        if (S_ISLNK(status.st_mode)) {
            return QString("l");
        }
        // The mask drops the type bits and keeps setuid, setgid and sticky: a folder's 041777
        // gives "d1777".
        return (S_ISDIR(status.st_mode) ? "d" : "f") + QString::number(status.st_mode & 07777, 8);
    });
}

QMap<QString, QString> OwnersBelow(const QString& root)
{
    return DescribedBelow(root,
                          [](const struct stat& status) { return QString("%1:%2").arg(status.st_uid).arg(status.st_gid); });
}

QStringList NotOwnedBy(const QString& root, unsigned owner)
{
    QStringList found;
    const auto check = [&](const QString& path, unsigned uid) {
        if (uid != owner) {
            found << path + " (" + QString::number(uid) + ")";
        }
    };
    struct stat status;
    // The walk yields entries below the root, so the root is checked separately, and first.
    if (::lstat(QFile::encodeName(root).constData(), &status) == 0) {
        check(root, status.st_uid);
    }
    const QMap<QString, QString> owners =
        DescribedBelow(root, [](const struct stat& entry) { return QString::number(entry.st_uid); });
    for (auto entry = owners.cbegin(); entry != owners.cend(); ++entry) {
        check(QDir(root).filePath(entry.key()), entry.value().toUInt());
    }
    return found;
}

TreeSnapshot SnapshotTree(const QString& root)
{
    TreeSnapshot snapshot;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        // Links are tested before folders because isDir() looks through a link and would report
        // its target.
        if (info.isSymLink()) {
            // read_symlink keeps a relative target relative, so equal trees in two places compare
            // equal; symLinkTarget would make it absolute.
            const auto target = std::filesystem::read_symlink(QFile::encodeName(path).toStdString());
            snapshot.insert(relative, "link:" + QFile::decodeName(target.c_str()));
        } else if (info.isDir()) {
            snapshot.insert(relative, "dir");
        } else {
            QFile file(path);
            QByteArray hash = "unreadable";
            if (file.open(QIODevice::ReadOnly)) {
                hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            snapshot.insert(relative, QString::fromLatin1(hash) + " " + QString::number(int(info.permissions()), 16));
        }
    }
    return snapshot;
}

} // namespace ZolvaInstaller::Testing
