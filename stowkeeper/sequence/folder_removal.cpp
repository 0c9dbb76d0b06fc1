/*
 * Deletes a folder by its absolute path and judges success by whether that path still exists, not
 * by what the remover reports.
 */
#include "stowkeeper/sequence/folder_removal.h"

#include "core/utils/file_remover.h"

#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

bool RemoveFolderTree(const QString& folder)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    Core::Utils::FileRemover remover(absolute, {}, true);
    remover.Execute();
    return !QFileInfo::exists(absolute);
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
