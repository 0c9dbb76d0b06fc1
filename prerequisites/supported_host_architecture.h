#pragma once

#include "prerequisites/i_prerequisite.h"

#include <set>

namespace ZolvaInstaller::PreRequisiteManager {

// Fails when the meta-variable "HostArchitecture" names none of the admitted
// architectures ("x86", "x64"; exact text). Runs after loading and for
// install conditions.
class PreRequisiteSupportedHostArchitecture : public IPreRequisite {
public:
    PreRequisiteSupportedHostArchitecture(const PreRequisiteMessages& messages,
                                          const QList<DataModel::HostArchitecture>& architectures);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Supported Host Architecture"); }

    // "supportedHostArchitecture" and the admitted names (x86 before x64)
    // joined with "."; empty without architectures.
    QString ComposePreRequisiteId() const;

private:
    std::set<DataModel::HostArchitecture> architectures;
};

} // namespace ZolvaInstaller::PreRequisiteManager
