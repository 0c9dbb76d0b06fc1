/*
 * Runs a handler over the coexistence block of the loaded package manifest and turns its result
 * into success, a logged error or an exception. The handler is fixed at construction, and the step
 * itself changes nothing that a rollback would have to restore.
 */
#include "stowkeeper/sequence/coexistence_validation_step.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/coexistence_handler.h"
#include "stowkeeper/sequence/step_data.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

CoexistenceValidationStep::CoexistenceValidationStep(DataManager* dataManager, const QString& name, Handler handler)
    : BaseSequenceStep(dataManager, name),
      handler(handler ? std::move(handler) : Handler(&InstallUnits::CoexistenceHandler::Execute))
{
}

void CoexistenceValidationStep::Execute()
{
    Log::LogInfo(QString("<CoexistenceValidationStep> The Step %1 is started").arg(GetName()));
    const DataManager& data = *GetDataManager();
    if (!handler(LoadedUnifiedPackageManifest(data).GetCoexistence(), data.globalVariables.get())) {
        const QString failure =
            QString("<CoexistenceValidationStep> The Executing step %1 is completed incorrectly").arg(GetName());
        // With errors ignored the failure is only logged, and the step goes on to its completion
        // line and counts as successful.
        if (!data.IsIgnoreInstallationErrors()) {
            throw Core::CoreException(failure);
        }
        Log::LogError(failure);
    }
    Log::LogInfo(QString("<CoexistenceValidationStep> The Step %1 is completed").arg(GetName()));
}

void CoexistenceValidationStep::Rollback()
{
    Log::LogInfo(QString("No specific rollback functionality for %1").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
