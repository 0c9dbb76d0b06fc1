/*
 * Checks for administrator rights by filling in a shared check skeleton. Execute puts the id, the
 * type and a test into a SkeletonRun and hands it to RunCheckSkeleton together with the text table
 * and the answer of IsAdmitted. GetPreRequisiteIds asks the same IsAdmitted, so the listed id and
 * the executed check follow one rule for mode and sequence.
 */
#include "prerequisites/require_admin_rights.h"

#include "core/utils/user_identity.h"
#include "prerequisites/check_skeleton_p.h"
#include "prerequisites/prerequisite_texts_p.h"

namespace ZolvaInstaller::PreRequisiteManager {

using DataModel::PreRequisiteSequence;

namespace {

// The entries are positional, so their order has to stay as it is in the other SkeletonLines
// tables.
const SkeletonLines requireAdminRightsLines{
    "PreRequisite for admin rights begin [PreRequisiteRequireAdminRights]",
    "PreRequisite for admin rights successfully checked",
    "Admin rights required",
    Texts::NoAdminRightsTitle,
    Texts::NoAdminRightsDescription,
    "PreRequisite for admin rights end [PreRequisiteRequireAdminRights]",
};

} // namespace

PreRequisiteRequireAdminRights::PreRequisiteRequireAdminRights(const PreRequisiteMessages& messages,
                                                               bool requireAdminRights)
    : IPreRequisite(messages), requireAdminRights(requireAdminRights)
{
    sequences = {PreRequisiteSequence::afterLoading, PreRequisiteSequence::installCondition};
    type = DataModel::PreRequisiteType::critical;
}

QSet<QString> PreRequisiteRequireAdminRights::GetPreRequisiteIds(Core::InstallMode mode,
                                                                 PreRequisiteSequence sequence) const
{
    // The flag plays no part here: with requireAdminRights off the id is still listed, and the
    // test then passes.
    return IsAdmitted(mode, sequence) ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteRequireAdminRights::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                              Core::InstallMode mode, PreRequisiteSequence sequence,
                                                              const QSet<QString>& knownIds)
{
    SkeletonRun run{Id, type};
    run.test = [this] {
        // Asked first in every case, so the answer is remembered from now on.
        const bool admin = Core::Utils::HasAdminRights();
        // Only admin false with the flag on gives false; admin false with the flag off gives true.
        // Folding the call into this expression behind the flag would skip it whenever the flag is
        // off.
        return admin || !requireAdminRights;
    };
    return RunCheckSkeleton(IsAdmitted(mode, sequence), requireAdminRightsLines, run, metaVariables, knownIds);
}

} // namespace ZolvaInstaller::PreRequisiteManager
