#pragma once

#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::Core::Platform {
class IVolumes;
}

namespace ZolvaInstaller::PreRequisiteManager {

// Refuses an installation directory on a file system the product cannot be
// installed on. The type is read at the nearest existing folder of the
// directory (it need not exist yet). A type outside the known table (tmpfs,
// nfs, ...) or a volume that cannot be read passes, with a line naming it.
// Runs before install.
class PreRequisiteUnsupportedFileSystems : public IPreRequisite {
public:
    PreRequisiteUnsupportedFileSystems(const PreRequisiteMessages& messages, const QString& path,
                                       const QList<DataModel::FileSystemType>& fileSystems);
    // `volumes` must outlive the object.
    PreRequisiteUnsupportedFileSystems(const PreRequisiteMessages& messages, const QString& path,
                                       const QList<DataModel::FileSystemType>& fileSystems,
                                       const Core::Platform::IVolumes& volumes);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Unsupported File Systems"); }
    // The root of the volume that holds the directory.
    QString ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const override;

    // "unsupported-file-systems" and, for each listed type, a blank and its
    // name.
    QString ComposePreRequisiteId() const;

private:
    QString path;
    QList<DataModel::FileSystemType> fileSystems;
    const Core::Platform::IVolumes& volumes;
};

} // namespace ZolvaInstaller::PreRequisiteManager
