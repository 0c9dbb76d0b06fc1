#pragma once

#include "installclient/operations/unified_package_operation_base.h"

namespace ZolvaInstaller::InstallClient::Operations {

// Installs one package. Its rollback removes the package again in the
// rollback session.
class InstallOperation : public UnifiedPackageOperationBase {
    Q_OBJECT

public:
    explicit InstallOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction = nullptr,
                              IPostOperationAction* postAction = nullptr);

    void SetRollbackSessionId(const QString& id) { rollbackSessionId = id; }
    void Rollback() override;
    bool UndoesOnRollback() const override { return !SkipRollback(); }

public slots:
    void RollbackFinished(ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus status);

protected:
    void Conclude(OperationCompletionStatus status, QProcess::ExitStatus exitStatus) override;

private:
    void StartRollbackRemoval();

    QString rollbackSessionId;
    // A back end that crashed never ran its own rollback: the removal runs
    // before the install reports its failure, which it then reports.
    bool removalAfterCrash = false;
    bool rolledBack = false;
};

class RemoveOperation : public UnifiedPackageOperationBase {
    Q_OBJECT

public:
    explicit RemoveOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction = nullptr,
                             IPostOperationAction* postAction = nullptr);
};

class RepairOperation : public UnifiedPackageOperationBase {
    Q_OBJECT

public:
    explicit RepairOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction = nullptr,
                             IPostOperationAction* postAction = nullptr);
};

// Removes a package from the installation database only. Built from the
// remove operation it replaces, whose post-action it takes over.
class UnregisterOperation : public UnifiedPackageOperationBase {
    Q_OBJECT

public:
    explicit UnregisterOperation(RemoveOperation* source);
};

} // namespace ZolvaInstaller::InstallClient::Operations
