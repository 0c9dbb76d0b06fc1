/*
 * Runs one check through fixed steps, with the texts taken from the lines and the test and
 * optional title from the run, and returns at most one entry under the run's id.
 */
#include "prerequisites/check_skeleton_p.h"

#include "prerequisites/prerequisite_texts_p.h"

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;

ExecutedPrerequisites RunCheckSkeleton(bool admitted, const SkeletonLines& lines, const SkeletonRun& run,
                                       MetaVariables::MetaVariablesManager& metaVariables,
                                       const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    if (!admitted || !run.ownGate || knownIds.contains(run.id)) {
        if (run.endLineAlways) {
            Log::LogInfo(lines.end);
        }
        return results;
    }
    Log::LogInfo(lines.begin);
    const DataModel::PreRequisiteId failureId(run.id, run.type);
    // An empty std::function converts to false, so a missing test takes the failure branch instead
    // of throwing std::bad_function_call when called.
    if (run.test && run.test()) {
        LogToBoth(Log::info, lines.pass);
        // The default result records the pass, so an id that was run has an entry on both
        // branches.
        results.insert(run.id, PreRequisiteResult());
    } else {
        const QString title = run.title ? run.title(metaVariables) : UserText(lines.titleKey, metaVariables);
        const QString description = UserText(lines.descriptionKey, metaVariables);
        if (lines.warning) {
            LogToBoth(Log::warning, lines.warning);
        }
        LogTitleAndDescription(title, description);
        results.insert(run.id, PreRequisiteResult(failureId, title, description));
    }
    Log::LogInfo(lines.end);
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
