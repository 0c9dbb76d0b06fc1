/*
 * Performs an installation as a fixed list of steps, built first and then run in one go. Checks
 * come first, then the changes to the machine, and the entry in the database last. The steps share
 * the run's data manager, while the cache database goes only to the dependency check and the
 * registration.
 */
#include "stowkeeper/actions/install_action.h"

#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "stowkeeper/sequence/coexistence_validation_step.h"
#include "stowkeeper/sequence/create_package_cache_step.h"
#include "stowkeeper/sequence/custom_action_step.h"
#include "stowkeeper/sequence/dependency_validation_step.h"
#include "stowkeeper/sequence/ide_integration_install_step.h"
#include "stowkeeper/sequence/install_paths_verification_step.h"
#include "stowkeeper/sequence/payload_validation_step.h"
#include "stowkeeper/sequence/payload_verifiers.h"
#include "stowkeeper/sequence/register_step.h"
#include "stowkeeper/sequence/shortcut_steps.h"
#include "stowkeeper/sequence/unit_steps.h"

#include <memory>

namespace ZolvaInstaller::Stowkeeper {

// Keep new steps in their group: a check added after the units would judge a machine that has
// already been changed, and a change added after the registration would break the rule that it
// comes last.
void InstallAction::Execute()
{
    using namespace Sequence;
    Core::Log::LogInfo("Run install sequence");
    DataManager* data = GetDataManager();
    Core::Sequence::ExecutionSequence sequence;
    // The four checks stand ahead of the pre-install custom actions, the first step that runs a
    // package's own work.
    sequence.AddStep(std::make_unique<PayloadValidationStep>(data, "ValidatePayload", DefaultPayloadVerify));
    sequence.AddStep(std::make_unique<InstallPathsVerificationStep>(data, "InstallPathsVerification"));
    sequence.AddStep(std::make_unique<DependencyValidationStep>(data, GetDB(), "CheckDependencies"));
    sequence.AddStep(std::make_unique<CoexistenceValidationStep>(data, "CoexistenceValidation"));
    sequence.AddStep(std::make_unique<CustomActionStep>(data, "PreInstallCustomAction", CustomActionType::Pre));
    sequence.AddStep(std::make_unique<UnitInstallStep>(data));
    // Follows the units, so that shortcuts are made once the files they may point to have been
    // installed.
    sequence.AddStep(std::make_unique<CreateShortcutStep>(data, "CreateShortcut"));
    sequence.AddStep(std::make_unique<CustomActionStep>(data, "PostInstallCustomAction", CustomActionType::Post));
    sequence.AddStep(std::make_unique<CreatePackageCacheStep>(data, "CreatePackageCache"));
    sequence.AddStep(std::make_unique<IDEIntegrationInstallStep>(data, "InstallIDEIntegration"));
    // The registration is the sequence's last step: when it fails, the
    // installation is rolled back.
    sequence.AddStep(std::make_unique<RegisterStep>(data, GetDB(), "RegisterUnifiedPackage"));
    // Nothing above has run yet; adding a step only queues it. The sequence is local, so it and
    // its steps end with this method.
    sequence.Execute();
    // Reached only when Execute returns normally. An exception from it passes to the caller, and
    // neither success line is logged.
    Core::Log::LogInfo("Install sequence - done.");
    Core::Log::LogInfo("Unified package is installed and registered in DB.");
}

} // namespace ZolvaInstaller::Stowkeeper
