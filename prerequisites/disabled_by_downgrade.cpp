/*
 * Produces the entry for a product that an installed version blocks, without comparing versions
 * itself: whoever creates the object has decided that already. The constructor narrows the
 * admitted mode and sequence, and both the offered id and the run go through IsAdmitted, so they
 * agree. Execute only fills a SkeletonRun and hands it to RunCheckSkeleton with the fixed lines
 * and texts.
 */
#include "prerequisites/disabled_by_downgrade.h"

#include "core/user_visible_strings_base.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/check_skeleton_p.h"
#include "prerequisites/prerequisite_texts_p.h"

namespace ZolvaInstaller::PreRequisiteManager {

using DataModel::PreRequisiteSequence;

namespace {

const SkeletonLines disabledByDowngradeLines{
    "PreRequisite for product node is disabled by downgrade begin [PreRequisiteDisabledByDowngrade]",
    nullptr,
    nullptr,
    Texts::DisabledByDowngradeTitle,
    Texts::DisabledByDowngradeDescription,
    "PreRequisite for product node is disabled by downgrade end [PreRequisiteDisabledByDowngrade]",
};

} // namespace

PreRequisiteDisabledByDowngrade::PreRequisiteDisabledByDowngrade(const PreRequisiteMessages& messages,
                                                                 const QString& productTitle,
                                                                 const Core::Version& version)
    : IPreRequisite(messages), productTitle(productTitle), version(version)
{
    // The base class admits all four install modes and only afterComponentSelection, so both lists
    // have to be replaced here, or the entry would be offered while repairing or removing and not
    // after loading.
    installModes = {Core::InstallMode::Install};
    sequences = {PreRequisiteSequence::afterLoading};
    type = DataModel::PreRequisiteType::critical;
}

QSet<QString> PreRequisiteDisabledByDowngrade::GetPreRequisiteIds(Core::InstallMode mode,
                                                                  PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteDisabledByDowngrade::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                               Core::InstallMode mode, PreRequisiteSequence sequence,
                                                               const QSet<QString>& knownIds)
{
    SkeletonRun run{Id, type};
    run.endLineAlways = true;
    // The order matters: the text is translated, then filled, then resolved, so variable names
    // inside the product title are resolved too. The lambda reads members through `this`.
    run.title = [this](MetaVariables::MetaVariablesManager& variables) {
        // Both values at once, so a "%2" in the title is not filled again.
        const QString filled = Core::UserVisibleStringsBase::Translate(Texts::DisabledByDowngradeTitle)
                                   .arg(productTitle, version.ToString());
        return variables.ResolveAllNames(filled);
    };
    return RunCheckSkeleton(IsAdmitted(mode, sequence), disabledByDowngradeLines, run, metaVariables, knownIds);
}

} // namespace ZolvaInstaller::PreRequisiteManager
