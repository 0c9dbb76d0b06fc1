#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/prerequisites/prerequisite_message.h"
#include "prerequisites/prerequisite_result.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::PreRequisiteManager {

using PreRequisiteMessages = QMap<QString, DataModel::PreRequisiteMessage>;

// A kind of prerequisite check. A kind is admitted for an install mode and a
// prerequisite sequence when both are among its admitted ones and its own
// gate holds; a kind that is not admitted offers no ids and runs nothing.
// Kinds keep no state between runs: each Execute looks at the machine anew.
class IPreRequisite {
public:
    explicit IPreRequisite(const PreRequisiteMessages& messages) : messages(messages) {}

    // The ids the kind checks for this mode and sequence.
    virtual QSet<QString> GetPreRequisiteIds(Core::InstallMode mode,
                                             DataModel::PreRequisiteSequence sequence) const = 0;
    // Checks the ids that are admitted and not in `knownIds` (exact
    // comparison) and returns one entry per checked id. May throw
    // Core::CoreException.
    virtual ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                          DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) = 0;
    virtual QString GetName() const = 0;
    virtual ~IPreRequisite() = default;

    // What a result of this kind depends on besides its id, resolved now
    // (a path, a volume, a program and its parameters); empty when nothing.
    // A held result made with other inputs does not stand for a new run.
    virtual QString ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const;

    const PreRequisiteMessages& GetMessages() const { return messages; }
    QList<Core::InstallMode> GetInstallModes() const { return installModes; }
    QList<DataModel::PreRequisiteSequence> GetSequences() const { return sequences; }
    DataModel::PreRequisiteType GetType() const { return type; }

protected:
    // Mode and sequence are admitted (the kind's own gate is the kind's).
    bool IsAdmitted(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const
    {
        return installModes.contains(mode) && sequences.contains(sequence);
    }

    PreRequisiteMessages messages;
    QList<Core::InstallMode> installModes{Core::InstallMode::Install, Core::InstallMode::Modify,
                                          Core::InstallMode::Repair, Core::InstallMode::Remove};
    QList<DataModel::PreRequisiteSequence> sequences{DataModel::PreRequisiteSequence::afterComponentSelection};
    DataModel::PreRequisiteType type = DataModel::PreRequisiteType::warning;
};

} // namespace ZolvaInstaller::PreRequisiteManager
