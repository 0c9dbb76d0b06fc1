#include "stowkeeper/sequence/package_cache_copy.h"

#include "core/core_exception.h"
#include "core/io/durable_writes.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "datamodel/relative_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

namespace {

// Removes the staging file a copy to `destination` left when a kill cut it
// short (".<name>.<hex digits>.part" beside it, renamed over the target once
// complete): the back end's lock is held, so no copy of ours is writing one
// now. Only this user's regular files of that name go.
void RemoveLeftStagingFiles(const QString& destination)
{
    const QFileInfo target(destination);
    const QRegularExpression staging("^\\." + QRegularExpression::escape(target.fileName()) +
                                     "\\.[0-9a-f]+\\.part$");
    const QFileInfoList left =
        QDir(target.absolutePath())
            .entryInfoList({"." + target.fileName() + ".*.part"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : left) {
        if (!staging.match(file.fileName()).hasMatch() || file.isSymLink() || file.ownerId() != ::geteuid()) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            Log::LogInfo(QString("Removed '%1', left by a copy that was cut short.").arg(file.filePath()));
        }
    }
}

} // namespace

void PackageCacheCopy::Copy(const QString& sourceFolder, const QString& targetFolder, const QList<QString>& names)
{
    for (const QString& name : names) {
        if (name.isEmpty() || !DataModel::IsContainedRelativePath(name)) {
            throw Core::CoreException(
                QString("The file name '%1' leaves the package cache folder '%2'. Nothing is copied.")
                    .arg(name, targetFolder));
        }
    }
    target = targetFolder;
    // The copies reach the disk together, before the step that made them
    // ends (and so before the package can be registered).
    Core::IO::DurableWrites durable;
    for (const QString& name : names) {
        const QString destination = Core::IO::JoinPath(targetFolder, name);
        const QString source = Core::IO::JoinPath(sourceFolder, name);
        if (Core::IO::IsSameFile(source, destination)) {
            // The package runs from its own cache folder: the file is in
            // place already, and it is not this copy's to undo.
            Log::LogInfo(QString("'%1' is already the cached file.").arg(destination));
            continue;
        }
        // A file there already stays when the copies are undone: the copy
        // replaces it with the same package's file.
        const QFileInfo existing(destination);
        const bool made = !existing.exists() && !existing.isSymLink();
        RemoveLeftStagingFiles(destination);
        Core::IO::CopyFileQ(source, destination, true, durable);
        if (made) {
            copied.append(destination);
        }
    }
    if (!durable.Commit()) {
        Log::LogWarning(QString("The package cache '%1' may not survive a crash of the machine.").arg(targetFolder));
    }
}

bool PackageCacheCopy::Undo()
{
    bool removed = true;
    while (!copied.isEmpty()) {
        const QString file = copied.takeLast();
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            Log::LogError(QString("Cannot remove the cached file '%1'.").arg(file));
            removed = false;
        }
    }
    if (QFileInfo(target).isDir()) {
        // Folders of payloads named with sub-folders, then the cache folder
        // itself, each only when nothing else lies in it.
        Core::IO::RemoveEmptyDirectoriesDown(target);
    }
    return removed;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
