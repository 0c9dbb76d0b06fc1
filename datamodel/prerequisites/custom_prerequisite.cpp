/*
 * Fills the lists of a custom check: the ids it reports on and the sequences and modes it runs at.
 * Each of the three drops a repeat and logs a warning. Ids go through the indexed list, which
 * compares their text, while the two enum lists go through AppendIfAbsent.
 */
#include "datamodel/prerequisites/custom_prerequisite.h"

#include "core/log/log.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void CustomPreRequisite::PushBackPreRequisiteId(PreRequisiteId id)
{
    if (!preRequisiteIds.AppendUnique(id)) {
        Core::Log::LogWarning(QStringLiteral("<CustomPreRequisite::PushBackPreRequisiteId>. CustomPreRequisite already "
                                             "has PreRequisiteId [%1]")
                                  .arg(id.GetId()));
    }
}

void CustomPreRequisite::PushBackPreRequisiteId(const QString& id, PreRequisiteType type)
{
    // Delegates so that both overloads share one duplicate check; pushing "a" as warning and then
    // as critical keeps the warning entry.
    PushBackPreRequisiteId(PreRequisiteId(id, type));
}

void CustomPreRequisite::PushBackExecuteAtSequence(PreRequisiteSequence sequence)
{
    if (!AppendIfAbsent(executeAtSequences, sequence)) {
        Core::Log::LogWarning(QStringLiteral("<CustomPreRequisite::PushBackExecuteAtSequence>. CustomPreRequisite "
                                             "already has PreRequisiteSequence [%1]")
                                  .arg(ValueOf(sequence)));
    }
}

void CustomPreRequisite::PushBackExecuteAtMode(Core::InstallMode mode)
{
    if (!AppendIfAbsent(executeAtModes, mode)) {
        Core::Log::LogWarning(QStringLiteral("<CustomPreRequisite::PushBackExecuteAtMode>. CustomPreRequisite already "
                                             "has InstallMode [%1]")
                                  .arg(ValueOf(mode)));
    }
}

} // namespace ZolvaInstaller::DataModel
