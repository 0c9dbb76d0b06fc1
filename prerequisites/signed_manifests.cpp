/*
 * Verifies the signature of each listed component manifest before installation and reports the
 * refused ones in one failure. Execute does not use the check skeleton of its sibling checks,
 * because its description is put together from the manifests that failed. It therefore does its
 * own gating, logging and storing of the result.
 */
#include "prerequisites/signed_manifests.h"

#include "core/utils/signature_check.h"
#include "prerequisites/prerequisite_texts_p.h"

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

PreRequisiteSignedManifests::PreRequisiteSignedManifests(const PreRequisiteMessages& messages,
                                                         const QStringList& manifests)
    : IPreRequisite(messages), manifests(manifests)
{
    // Uninstalling is not among these modes.
    installModes = {Core::InstallMode::Install, Core::InstallMode::Modify, Core::InstallMode::Repair};
    sequences = {PreRequisiteSequence::beforeInstall};
    type = DataModel::PreRequisiteType::critical;
}

QSet<QString> PreRequisiteSignedManifests::GetPreRequisiteIds(Core::InstallMode mode,
                                                              PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) && !manifests.isEmpty() ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteSignedManifests::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                           Core::InstallMode mode, PreRequisiteSequence sequence,
                                                           const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    // The first two conditions mirror GetPreRequisiteIds; the third skips a check whose result is
    // already known. An empty result means that the check did not run, since a pass is stored as
    // an entry of its own.
    if (!IsAdmitted(mode, sequence) || manifests.isEmpty() || knownIds.contains(Id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for manifest signatures begin [PreRequisiteSignedManifests]");
    QStringList lines;
    // Goes on after a refusal so that the user sees every refused manifest at once: with three
    // manifests of which two are refused, the description has two reasons and the remedy, three
    // lines in all.
    for (const QString& manifest : manifests) {
        if (Core::Utils::Signature::Verify(manifest)) {
            continue;
        }
        const QString reason = Core::Utils::Signature::DescribeRefusal(manifest);
        Log::LogError(QString("The component manifest '%1' would be refused by the back end: %2").arg(manifest, reason));
        lines.append(reason);
    }
    // Has to be decided before the remedy is appended, because an empty list is what marks a pass.
    if (lines.isEmpty()) {
        StorePass(results, Id, "PreRequisite for manifest signatures passed");
    } else {
        lines.append(UserText(Texts::ManifestSignatureRemedy, metaVariables));
        StoreFailure(results, DataModel::PreRequisiteId(Id, type), "PreRequisite for manifest signatures failed",
                     UserText(Texts::ManifestSignatureTitle, metaVariables), lines.join('\n'));
    }
    Log::LogInfo("PreRequisite for manifest signatures end [PreRequisiteSignedManifests]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
