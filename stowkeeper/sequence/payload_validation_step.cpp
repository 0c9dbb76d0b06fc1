/*
 * Runs each payload of the loaded manifest through the verifier given at construction, in the
 * manifest's order, and stops at the first refusal. A manifest without payloads passes, while one
 * that is not loaded throws CoreException before any file is looked at.
 */
#include "stowkeeper/sequence/payload_validation_step.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/payload_refusal.h"
#include "stowkeeper/sequence/step_data.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

PayloadValidationStep::PayloadValidationStep(DataManager* dataManager, const QString& name, PayloadVerifier verifier)
    : BaseSequenceStep(dataManager, name), verifier(std::move(verifier))
{
}

void PayloadValidationStep::Execute()
{
    DataManager& data = *GetDataManager();
    for (const DataModel::Payload& payload : LoadedUnifiedPackageManifest(data).GetPayloads()) {
        const QString folder = data.packageVariables->GetValue(Core::payloadVariableName).toString();
        const QString path = Core::IO::JoinPath(folder, payload.GetFileName());
        // The verifier answers only yes or no, so the reason is worked out afterwards from the
        // same payload and path.
        if (!verifier(payload, path)) {
            throw Core::CoreException(DescribePayloadRefusal(payload, path));
        }
    }
}

void PayloadValidationStep::Rollback()
{
    Core::Log::LogInfo(QString("Rollback for %1. Nothing to do.").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
