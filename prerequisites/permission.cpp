/*
 * Checks that the user can read and write the folders a run will write into, and folds the answer
 * into one result under one fixed id. The constructor sets the sequences and the severity;
 * GetPreRequisiteIds then announces the id, and Execute tests the folders under the same
 * conditions. One unusable folder fails the whole check, but the loop goes on so that the
 * description names every such folder.
 */
#include "prerequisites/permission.h"

#include "core/io/file_queries.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

PreRequisitePermission::PreRequisitePermission(const PreRequisiteMessages& messages, const QStringList& directories)
    : IPreRequisite(messages), directories(directories)
{
    sequences = {PreRequisiteSequence::beforeInstall, PreRequisiteSequence::afterLoading};
    type = DataModel::PreRequisiteType::criticalRetry;
}

QSet<QString> PreRequisitePermission::GetPreRequisiteIds(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    // The conditions match the early return in Execute: an id announced here but not run there
    // would leave the caller without an entry for it.
    return IsAdmitted(mode, sequence) && !directories.isEmpty() ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisitePermission::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                      Core::InstallMode mode, PreRequisiteSequence sequence,
                                                      const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    if (!IsAdmitted(mode, sequence) || directories.isEmpty() || knownIds.contains(Id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for permissions begin [PreRequisitePermission]");
    bool passed = true;
    QStringList checked;
    QStringList lines;
    for (const QString& directory : directories) {
        Log::LogInfo(QString("Check path [%1]").arg(directory));
        const QString existing = Core::IO::GetExistingDir(directory);
        // Two targets below the same missing folder can lead to the same existing parent, for
        // example /opt/a/x and /opt/a/y to /opt; the second is skipped so that the text names /opt
        // once.
        if (existing.isEmpty() || checked.contains(existing)) {
            continue;
        }
        Log::LogInfo("Path exists");
        checked.append(existing);
        const QFileInfo info(existing);
        if (info.isWritable() && info.isReadable()) {
            continue;
        }
        const QString shown = QDir::toNativeSeparators(QDir::cleanPath(existing));
        Log::LogWarning(QString("Not enough permissions for directory %1").arg(shown));
        // The path goes in after the variable names are resolved, so brackets in a folder name are
        // not taken for a variable.
        lines.append(UserText(Texts::NoPermissionLine, metaVariables).arg(shown));
        // No rights would let anyone write there: the user must know that it
        // is the file system, or they look for the rights in vain.
        if (QStorageInfo(existing).isReadOnly()) {
            Log::LogWarning(QString("The file system of directory %1 is mounted read-only").arg(shown));
            lines.append(UserText(Texts::ReadOnlyFileSystemLine, metaVariables).arg(shown));
        }
        passed = false;
    }
    if (passed) {
        StorePass(results, Id, "PreRequisite for permissions passed");
    } else {
        StoreFailure(results, DataModel::PreRequisiteId(Id, type), "PreRequisite for permissions failed",
                     UserText(Texts::NoPermissionTitle, metaVariables), lines.join('\n'));
    }
    Log::LogInfo("PreRequisite for permissions end [PreRequisitePermission]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
