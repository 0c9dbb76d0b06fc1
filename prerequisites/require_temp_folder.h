#pragma once

#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::PreRequisiteManager {

// Fails when the temporary folder (the meta-variable "TempFolder", judged
// by its nearest existing folder) cannot be written. Runs after loading,
// and only when the flag asks for it.
class PreRequisiteRequireTempFolder : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("require-temp-folder");

    PreRequisiteRequireTempFolder(const PreRequisiteMessages& messages, bool requireTempFolder);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Require Temp Folder"); }

private:
    bool requireTempFolder;
};

} // namespace ZolvaInstaller::PreRequisiteManager
