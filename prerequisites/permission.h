#pragma once

#include "prerequisites/i_prerequisite.h"

#include <QStringList>

namespace ZolvaInstaller::PreRequisiteManager {

// Checks, before files are written, that the user may read and write every
// target directory (one that does not exist yet is judged by its nearest
// existing parent, each such folder once). Not declared in manifests.
class PreRequisitePermission : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("permissions");

    PreRequisitePermission(const PreRequisiteMessages& messages, const QStringList& directories);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Permission"); }

private:
    QStringList directories;
};

} // namespace ZolvaInstaller::PreRequisiteManager
