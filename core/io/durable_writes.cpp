/*
 * Gathers absolute paths of files and folders, then syncs them in one Commit. Writeback is started
 * on each file that opens, each is then waited for in turn, and the folders come last. The two
 * containers are the only state, and Commit empties them even after a failure, so a later Commit
 * retries nothing.
 */
#include "core/io/durable_writes.h"

#include "core/log/log.h"
#include "core/platform/file_writeback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace ZolvaInstaller::Core::IO {

namespace {

int OpenForSync(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

void DurableWrites::NoteFile(const QString& path)
{
    files.append(QFileInfo(path).absoluteFilePath());
    folders.insert(FolderOf(path));
}

void DurableWrites::NoteFolder(const QString& path)
{
    folders.insert(QFileInfo(path).absoluteFilePath());
}

void DurableWrites::NoteFoldersMadeFor(const QString& folder)
{
    QString current = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // With only /a present, /a/b/c notes /a/b/c, /a/b and /a, then stops at /a; the set drops the
    // repeats.
    while (!QFileInfo(current).isDir()) {
        const QString parent = FolderOf(current);
        // The root is its own parent, so this ends the climb.
        if (parent == current) {
            return;
        }
        // `current` is about to be made: it is new and an entry of its parent.
        folders.insert(current);
        folders.insert(parent);
        current = parent;
    }
}

bool DurableWrites::Commit()
{
    bool all = true;
    std::vector<int> opened;
    opened.reserve(std::size_t(files.size()));
    for (const QString& file : std::as_const(files)) {
        const int descriptor = OpenForSync(file, O_NOFOLLOW);
        if (descriptor < 0) {
            Log::LogWarning(QString("Unable to open '%1' to write it to the disk.").arg(file));
            all = false;
        } else {
            Platform::StartWriteback(descriptor, 0, 0);
        }
        // A failed open is stored too, as a negative value, so that index i still matches
        // files.at(i) below.
        opened.push_back(descriptor);
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
        if (opened[i] < 0) {
            continue;
        }
        if (::fdatasync(opened[i]) != 0) {
            Log::LogWarning(QString("Unable to write '%1' to the disk.").arg(files.at(qsizetype(i))));
            all = false;
        }
        ::close(opened[i]);
    }
    for (const QString& folder : std::as_const(folders)) {
        const int descriptor = OpenForSync(folder, O_DIRECTORY);
        // The order matters: fsync runs only on a folder that opened.
        if (descriptor < 0 || ::fsync(descriptor) != 0) {
            Log::LogWarning(QString("Unable to write the entries of '%1' to the disk.").arg(folder));
            all = false;
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    files.clear();
    folders.clear();
    return all;
}

} // namespace ZolvaInstaller::Core::IO
