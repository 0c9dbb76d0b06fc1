/*
 * Holds two checks against parallel installations: one asks the system whether another install is
 * active, the other tries to become the single running installer. Both are set up by one helper,
 * so they share their sequences and their retry type, and both pass a small test to
 * RunCheckSkeleton. They differ in effect: the first test only queries, while the second works on
 * a SingleInstance lock that outlives the check. That lock is either the one given to the
 * constructor or the installer's own.
 */
#include "prerequisites/require_no_other_install.h"

#include "core/utils/process_search.h"
#include "core/utils/single_instance.h"
#include "prerequisites/check_skeleton_p.h"
#include "prerequisites/prerequisite_texts_p.h"

namespace ZolvaInstaller::PreRequisiteManager {

using DataModel::PreRequisiteSequence;

namespace {

const SkeletonLines otherInstallLines{
    "PreRequisite for no other install begin [PreRequisiteRequireNoOtherInstall]",
    "PreRequisite for other install successfully checked",
    "No other installs required",
    Texts::OtherInstallTitle,
    Texts::OtherInstallDescription,
    "PreRequisite for no other install end [PreRequisiteRequireNoOtherInstall]",
};

// Title and description are the same as in the table above, so the user reads one message for both
// checks; the remaining lines tell them apart in the log.
const SkeletonLines otherZolvaInstallLines{
    "PreRequisite for no other Zolva install begin [PreRequisiteRequireNoOtherZolvaInstall]",
    "PreRequisite for other Zolva install successfully checked",
    "No other Zolva installs required",
    Texts::OtherInstallTitle,
    Texts::OtherInstallDescription,
    "PreRequisite for no other Zolva install end [PreRequisiteRequireNoOtherZolvaInstall]",
};

// Takes references because sequences and type are inherited members, which a constructor's
// initializer list cannot set; each constructor passes its own pair. A change here changes both
// checks.
void AdmitAfterLoadingAndBeforeInstall(QList<PreRequisiteSequence>& sequences, DataModel::PreRequisiteType& type)
{
    sequences = {PreRequisiteSequence::beforeInstall, PreRequisiteSequence::afterLoading};
    type = DataModel::PreRequisiteType::criticalRetry;
}

} // namespace

PreRequisiteRequireNoOtherInstall::PreRequisiteRequireNoOtherInstall(const PreRequisiteMessages& messages)
    : IPreRequisite(messages)
{
    AdmitAfterLoadingAndBeforeInstall(sequences, type);
}

QSet<QString> PreRequisiteRequireNoOtherInstall::GetPreRequisiteIds(Core::InstallMode mode,
                                                                    PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteRequireNoOtherInstall::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                                 Core::InstallMode mode, PreRequisiteSequence sequence,
                                                                 const QSet<QString>& knownIds)
{
    SkeletonRun run{Id, type};
    // The test answers true for a pass, hence the negation: an active install gives false.
    run.test = [] { return !Core::Utils::IsOtherInstallActive(); };
    return RunCheckSkeleton(IsAdmitted(mode, sequence), otherInstallLines, run, metaVariables, knownIds);
}

PreRequisiteRequireNoOtherZolvaInstall::PreRequisiteRequireNoOtherZolvaInstall(const PreRequisiteMessages& messages,
                                                                               Core::Utils::SingleInstance* lock)
    : IPreRequisite(messages), lock(lock)
{
    AdmitAfterLoadingAndBeforeInstall(sequences, type);
}

QSet<QString> PreRequisiteRequireNoOtherZolvaInstall::GetPreRequisiteIds(Core::InstallMode mode,
                                                                         PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) ? QSet<QString>{Id} : QSet<QString>{};
}

ExecutedPrerequisites
PreRequisiteRequireNoOtherZolvaInstall::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                Core::InstallMode mode, PreRequisiteSequence sequence,
                                                const QSet<QString>& knownIds)
{
    SkeletonRun run{Id, type};
    run.test = [this] {
        // The fallback is looked up when the test runs, not in the constructor, so building the
        // check without a lock does not touch the process-wide instance. A lock that was passed in
        // is not owned here and has to outlive this object.
        Core::Utils::SingleInstance& instance = lock ? *lock : Core::Utils::ApplicationInstance::InstallerInstance();
        return instance.EnsureSingle();
    };
    // The run's test captures this, so it may be called only while this object lives.
    return RunCheckSkeleton(IsAdmitted(mode, sequence), otherZolvaInstallLines, run, metaVariables, knownIds);
}

} // namespace ZolvaInstaller::PreRequisiteManager
