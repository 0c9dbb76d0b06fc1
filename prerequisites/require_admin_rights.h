#pragma once

#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::PreRequisiteManager {

// Fails while the installer runs without administrator rights (and the flag
// asks for them). Runs after loading and for install conditions.
class PreRequisiteRequireAdminRights : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("require-admin-rights");

    PreRequisiteRequireAdminRights(const PreRequisiteMessages& messages, bool requireAdminRights);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Required Admin Rights"); }

private:
    bool requireAdminRights;
};

} // namespace ZolvaInstaller::PreRequisiteManager
