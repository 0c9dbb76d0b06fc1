#pragma once

#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::Core::Utils {
class SingleInstance;
}

namespace ZolvaInstaller::PreRequisiteManager {

// Fails while the system reports another installation in progress. Runs
// after loading and before install.
class PreRequisiteRequireNoOtherInstall : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("require-no-other-install");

    explicit PreRequisiteRequireNoOtherInstall(const PreRequisiteMessages& messages);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Require no other install"); }
};

// Makes sure that this process holds the installer's single-instance lock:
// takes it when it is free (and keeps it for the life of the process) and
// fails while another installer process of the same user holds it. A lock
// file that cannot be written never blocks (a warning says so). The lock is
// per user: installers of different users do not see each other.
class PreRequisiteRequireNoOtherZolvaInstall : public IPreRequisite {
public:
    static inline const QString Id = QStringLiteral("require-no-other-zolva-install");

    // `lock` is the installer's process-wide lock unless another is given.
    explicit PreRequisiteRequireNoOtherZolvaInstall(const PreRequisiteMessages& messages,
                                                    Core::Utils::SingleInstance* lock = nullptr);

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Require no other Zolva install"); }

private:
    Core::Utils::SingleInstance* lock;
};

} // namespace ZolvaInstaller::PreRequisiteManager
