/*
 * Removes empty folders through one FolderWalk, rooted at the clean absolute form of the given
 * folder and told not to cross mounts, and words the errno of a failed removal.
 */
#include "core/io/empty_folder_removal.h"

#include "core/io/folder_walk_p.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::Core::IO {

EmptyFolderRemovalOnOneMount::EmptyFolderRemovalOnOneMount(const QString& folder)
    : walk(std::make_unique<FolderWalk>(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()),
                                        FolderWalk::Mounts::NotCrossed))
{
}

// Defined here because unique_ptr needs the complete FolderWalk to delete it, and the header only
// declares that class.
EmptyFolderRemovalOnOneMount::~EmptyFolderRemovalOnOneMount() = default;

bool EmptyFolderRemovalOnOneMount::Remove(const QString& path)
{
    return walk->Remove(path, true);
}

QString EmptyFolderRemovalOnOneMount::Reason(int error)
{
    if (error == EXDEV) {
        return QStringLiteral("something is mounted on a folder on its way");
    }
    if (error == EBUSY) {
        return QStringLiteral("something is mounted on it");
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace ZolvaInstaller::Core::IO
