#pragma once

#include "prerequisites/i_prerequisite.h"

#include <QStringList>

namespace ZolvaInstaller::PreRequisiteManager {

// Checks, before anything is installed, that each component manifest the
// run hands to the back end still matches its detached signature. The
// installer accepts a component manifest by the checksum its signed content
// manifest lists; the back end accepts it by its own signature only, so a
// manifest edited after it was signed (its checksum listed again) would be
// refused by the back end in the middle of the run. This check refuses it
// first and names the package's file. Not declared in manifests.
class PreRequisiteSignedManifests : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("manifest-signatures");

    PreRequisiteSignedManifests(const PreRequisiteMessages& messages, const QStringList& manifests);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("SignedManifests"); }

private:
    QStringList manifests;
};

} // namespace ZolvaInstaller::PreRequisiteManager
