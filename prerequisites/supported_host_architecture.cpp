/*
 * Compares the host architecture from the meta-variables with a set of admitted ones. NameOf
 * supplies the text for both the comparison and the id, so the two use the same spelling. An empty
 * set turns the check off: ComposePreRequisiteId then returns an empty string, GetPreRequisiteIds
 * lists nothing, and Execute closes the run's own gate.
 */
#include "prerequisites/supported_host_architecture.h"

#include "core/core_constants.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/check_skeleton_p.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QStringList>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::HostArchitecture;
using DataModel::PreRequisiteSequence;

namespace {

// The third entry, which holds a "required" line in the other tables, is nullptr here; it must
// stay as a placeholder because the entries are positional.
const SkeletonLines supportedHostArchitectureLines{
    "PreRequisite for host architecture begin [PreRequisiteSupportedHostArchitecture]",
    "PreRequisite for host architecture successfully checked",
    nullptr,
    Texts::HostArchitectureTitle,
    Texts::HostArchitectureDescription,
    "PreRequisite for host architecture end [PreRequisiteSupportedHostArchitecture]",
};

// Every value other than x86 is named x64, so a further architecture needs a branch of its own
// here.
QString NameOf(HostArchitecture architecture)
{
    return architecture == HostArchitecture::x86 ? Core::hostArchitecturex86 : Core::hostArchitecturex64;
}

} // namespace

// Copying the list into a std::set drops duplicates and fixes the order, so the id does not depend
// on how the list was written: x64, x86, x64 becomes the set x86, x64.
PreRequisiteSupportedHostArchitecture::PreRequisiteSupportedHostArchitecture(
    const PreRequisiteMessages& messages, const QList<HostArchitecture>& architectures)
    : IPreRequisite(messages), architectures(architectures.cbegin(), architectures.cend())
{
    installModes = {Core::InstallMode::Install, Core::InstallMode::Modify};
    sequences = {PreRequisiteSequence::afterLoading, PreRequisiteSequence::installCondition};
    type = DataModel::PreRequisiteType::critical;
}

QString PreRequisiteSupportedHostArchitecture::ComposePreRequisiteId() const
{
    QStringList parts{"supportedHostArchitecture"};
    for (const HostArchitecture architecture : architectures) {
        parts.append(NameOf(architecture));
    }
    // One part means that only the prefix is there. With both architectures the result is
    // "supportedHostArchitecture.x86.x64".
    return parts.size() < 2 ? QString() : parts.join('.');
}

QSet<QString> PreRequisiteSupportedHostArchitecture::GetPreRequisiteIds(Core::InstallMode mode,
                                                                        PreRequisiteSequence sequence) const
{
    const QString id = ComposePreRequisiteId();
    return IsAdmitted(mode, sequence) && !id.isEmpty() ? QSet<QString>{id} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteSupportedHostArchitecture::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                                     Core::InstallMode mode,
                                                                     PreRequisiteSequence sequence,
                                                                     const QSet<QString>& knownIds)
{
    SkeletonRun run{ComposePreRequisiteId(), type};
    run.ownGate = !architectures.empty();
    run.test = [this, &metaVariables] {
        const QString current = metaVariables.GetValue(Core::hostArchitectureVariableName, false).toString();
        Log::LogInfo(QString("Current Architecture = [%1]").arg(current));
        for (const HostArchitecture architecture : architectures) {
            // The comparison is case-sensitive, so "X64" matches nothing and the test goes on to
            // return false.
            if (current == NameOf(architecture)) {
                return true;
            }
        }
        return false;
    };
    return RunCheckSkeleton(IsAdmitted(mode, sequence), supportedHostArchitectureLines, run, metaVariables, knownIds);
}

} // namespace ZolvaInstaller::PreRequisiteManager
