/*
 * Goes through the manifest's shortcuts and logs those whose install condition does not come out
 * as true. The other methods here only write a log line.
 */
#include "stowkeeper/sequence/shortcut_steps.h"

#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/step_condition.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

void CreateShortcutStep::Execute()
{
    const DataManager& data = *GetDataManager();
    // A run without a manifest ends quietly here, unlike steps that call
    // LoadedUnifiedPackageManifest, which throws.
    if (!data.unifiedPackageManifest) {
        return;
    }
    for (const DataModel::Shortcut& shortcut : data.unifiedPackageManifest->GetShortcuts()) {
        const DataModel::Condition condition = shortcut.GetInstallCondition();
        // An empty expression sets no condition, so there is nothing to evaluate or report.
        if (condition.GetExpression().isEmpty()) {
            continue;
        }
        // Failed counts as not true: such a shortcut is logged here in addition to the error from
        // EvaluateCondition.
        if (EvaluateCondition(condition, *data.packageVariables) != StowkeeperCommon::ConditionResult::True) {
            Log::LogInfo(QString("<Shortcut> Skip shortcut '%1' because condition '%2' is not true")
                             .arg(shortcut.GetId(), condition.GetExpression()));
        }
    }
}

void CreateShortcutStep::Rollback()
{
    Log::LogInfo("Rollback for creating shortcuts");
}

void RemoveShortcutStep::Execute()
{
    Log::LogInfo("Remove shortcuts");
}

void RemoveShortcutStep::Rollback()
{
    Log::LogInfo("Rollback for RemoveShortcut. Nothing to do.");
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
