#pragma once

#include "datamodel/platforms/supported_operating_system.h"
#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::PreRequisiteManager {

// Compares the running system (the meta-variables "OperatingSystemType",
// "OperatingSystemFamily" and "OperatingSystemVersion") with a supported-OS
// rule: an unsupported match fails as critical, a supported match passes,
// a system in neither list fails with the rule's type (critical for install
// conditions). Runs after loading and for install conditions.
class PreRequisiteSupportedOS : public IPreRequisite {
public:
    PreRequisiteSupportedOS(const PreRequisiteMessages& messages, const DataModel::SupportedOperatingSystem& rule);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Supported OS"); }

    bool NeedToExecute(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const;
    // "Supported." and "UnSupported." parts of every definition, without
    // repeats, sorted, after "warning" or "critical" when the supported list
    // is not empty; joined with ".". Empty for an empty rule.
    QString ComposePreRequisiteId(DataModel::PreRequisiteSequence sequence) const;
    // The description of a failure of `failureType`, by console mode; empty
    // for the retry types.
    QString GetDescription(DataModel::PreRequisiteType failureType, MetaVariables::MetaVariablesManager& metaVariables,
                           bool console) const;

private:
    DataModel::SupportedOperatingSystem rule;
};

} // namespace ZolvaInstaller::PreRequisiteManager
