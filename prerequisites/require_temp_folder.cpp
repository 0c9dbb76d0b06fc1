/*
 * Checks that the temporary folder can be used, with the folder taken from the meta-variables at
 * the time of the check. The requireTempFolder flag switches the whole check: GetPreRequisiteIds
 * lists no id without it, and Execute passes it to the skeleton as the run's own gate. The test
 * itself resolves the text to an existing folder and then asks the file system about it.
 */
#include "prerequisites/require_temp_folder.h"

#include "core/core_constants.h"
#include "core/io/file_queries.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/check_skeleton_p.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QFileInfo>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

namespace {

const SkeletonLines requireTempFolderLines{
    "PreRequisite for temporary folder begin [PreRequisiteRequireTempFolder]",
    "PreRequisite for temporary folder successfully checked",
    "Temp folder is required",
    Texts::TempFolderTitle,
    Texts::TempFolderDescription,
    "PreRequisite for temporary folder end [PreRequisiteRequireTempFolder]",
};

} // namespace

PreRequisiteRequireTempFolder::PreRequisiteRequireTempFolder(const PreRequisiteMessages& messages,
                                                             bool requireTempFolder)
    : IPreRequisite(messages), requireTempFolder(requireTempFolder)
{
    sequences = {PreRequisiteSequence::afterLoading};
    type = DataModel::PreRequisiteType::critical;
}

QSet<QString> PreRequisiteRequireTempFolder::GetPreRequisiteIds(Core::InstallMode mode,
                                                                PreRequisiteSequence sequence) const
{
    // The && binds tighter than the ?:, so the id needs both the admitted sequence and the flag.
    return IsAdmitted(mode, sequence) && requireTempFolder ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteRequireTempFolder::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                             Core::InstallMode mode, PreRequisiteSequence sequence,
                                                             const QSet<QString>& knownIds)
{
    SkeletonRun run{Id, type};
    // Has to stay in step with the condition in GetPreRequisiteIds, or the listed ids and the
    // executed checks would differ.
    run.ownGate = requireTempFolder;
    run.test = [&metaVariables] {
        const QString text = metaVariables.GetValue(Core::tempFolderVariableName, false).toString();
        const QString folder = Core::IO::GetExistingDir(text);
        // Logs the configured text rather than the resolved folder, which may be one of its
        // parents.
        Log::LogInfo(QString("Temp Folder = [%1]").arg(text));
        const QFileInfo info(folder);
        // An empty result is refused before the file system is asked. isDir is needed because a
        // plain file can exist and be writable too.
        return !folder.isEmpty() && info.exists() && info.isDir() && info.isWritable();
    };
    return RunCheckSkeleton(IsAdmitted(mode, sequence), requireTempFolderLines, run, metaVariables, knownIds);
}

} // namespace ZolvaInstaller::PreRequisiteManager
