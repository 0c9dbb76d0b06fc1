// The data manager's real-action decision: feeds the decision tables from
// the run's state and applies a locked installation directory.
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/real_action_name.h"
#include "stowkeeper/real_action_rules.h"

#include <QDir>

namespace ZolvaInstaller::Stowkeeper {

void DataManager::CalculateRealAction()
{
    Core::Log::LogInfo("Start real action calculation.");
    RealActionRules::Inputs inputs;
    inputs.componentType = componentData.GetType();
    inputs.product = productData;
    inputs.status = packageStatus;
    const QString installDir = GetInstallDir();
    if (!installDir.isNull()) {
        inputs.installDir = installDir;
    }
    if (unifiedPackageManifest) {
        inputs.packageType = unifiedPackageManifest->GetType();
    }
    inputs.forced = IsForced();

    const RealActionRules::Decision decision = RealActionRules::Decide(requestedAction, inputs);
    if (decision.lockedInstallDir) {
        // Registration and everything after it use the directory where the
        // package already is.
        SetInstallDir(decision.lockedInstallDir->GetId(), QDir::toNativeSeparators(decision.lockedInstallDir->GetPath()));
    }
    realAction = decision.action;
    Core::Log::LogInfo(QString("Calculated RealAction is %1.").arg(GetRealActionName(realAction)));
}

} // namespace ZolvaInstaller::Stowkeeper
