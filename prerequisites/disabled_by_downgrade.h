#pragma once

#include "core/version.h"
#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::PreRequisiteManager {

// Reports a product that a newer installed version blocks: every admitted
// run stores a critical failure naming the product and that version. Only
// for installing, after loading. Its end line is written on every call.
class PreRequisiteDisabledByDowngrade : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("disabled-by-downgrade");

    PreRequisiteDisabledByDowngrade(const PreRequisiteMessages& messages, const QString& productTitle,
                                    const Core::Version& version);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Disabled by downgrade"); }

private:
    QString productTitle;
    Core::Version version;
};

} // namespace ZolvaInstaller::PreRequisiteManager
