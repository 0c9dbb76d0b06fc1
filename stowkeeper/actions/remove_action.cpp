#include "stowkeeper/actions/remove_action.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "stowkeeper/sequence/announced_step.h"
#include "stowkeeper/sequence/custom_action_step.h"
#include "stowkeeper/sequence/cut_short_removal.h"
#include "stowkeeper/sequence/ide_integration_remove_step.h"
#include "stowkeeper/sequence/payload_validation_step.h"
#include "stowkeeper/sequence/payload_verifiers.h"
#include "stowkeeper/sequence/register_step.h"
#include "stowkeeper/sequence/remove_download_cache_step.h"
#include "stowkeeper/sequence/remove_package_cache_step.h"
#include "stowkeeper/sequence/shortcut_steps.h"
#include "stowkeeper/sequence/unit_steps.h"

#include <QStringList>

#include <memory>

namespace ZolvaInstaller::Stowkeeper {

void RemoveAction::Execute()
{
    using namespace Sequence;
    Core::Log::LogInfo("Run remove sequence");
    DataManager* data = GetDataManager();
    try {
        // Before anything changes: an installation that finds the package
        // still registered with the note finishes what a kill cut short.
        NoteRemovalBegins(*data);
        Core::Sequence::ExecutionSequence sequence;
        sequence.AddStep(std::make_unique<PayloadValidationStep>(data, "PayloadValidation", CachedPayloadVerify));
        // The IDE integration goes after the pre-remove action: a failing
        // action leaves it as it was, and a later failure makes it again.
        sequence.AddStep(std::make_unique<CustomActionStep>(data, "PreRemoveCustomAction", CustomActionType::Pre));
        sequence.AddStep(std::make_unique<IDEIntegrationRemoveStep>(data, "RemoveIDEIntegration"));
        sequence.AddStep(std::make_unique<RemoveShortcutStep>(data, "RemoveShortcut"));
        sequence.AddStep(std::make_unique<UnitRemoveStep>(data));
        sequence.AddStep(
            std::make_unique<PostRemoveCustomActionStep>(data, "PostRemoveCustomAction", CustomActionType::Post));
        // Unregistered before the caches go: they hold the manifest that
        // another removal needs when this one is cut short. The log tells
        // where the removal of the files ends and the unregistration begins.
        sequence.AddStep(std::make_unique<AnnouncedStep>(
            std::make_unique<UnregisterStep>(data, GetDB(), "UnregisterUnifiedPackage"),
            QStringList{"Unified package is removed.", "Un-register component"}, "Unified package is un-registered."));
        sequence.AddStep(std::make_unique<RemovePackageCacheStep>(data, GetDB(), "RemovePackageCache"));
        sequence.AddStep(std::make_unique<RemoveDownloadCacheStep>(data, GetDB(), "RemoveDownloadCache"));
        sequence.Execute();
    } catch (const Core::CoreException& exception) {
        Core::Log::LogError(
            QString("Unrecoverable error occurred during remove operations (%1).").arg(exception.GetReason()));
        throw;
    }
}

} // namespace ZolvaInstaller::Stowkeeper
