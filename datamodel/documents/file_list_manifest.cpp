/*
 * Adds folder substitutions to a file list, where the first value for a key wins.
 */
#include "datamodel/documents/file_list_manifest.h"

#include "core/log/log.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void FileListManifest::InsertFolderMapping(const QString& key, const QString& value)
{
    // Receives the value already stored, so the warning names the one that stays, not the refused
    // one.
    QString held;
    if (!InsertIfAbsent(folderMapping, key, value, held)) {
        Core::Log::LogWarning(
            QStringLiteral("<FileListManifest::InsertFolderMapping>. folderMapping already has value [%1] for key [%2]")
                .arg(held, key));
    }
}

} // namespace ZolvaInstaller::DataModel
