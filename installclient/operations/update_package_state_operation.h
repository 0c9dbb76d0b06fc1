#pragma once

#include "core/core_enums.h"
#include "installclient/operations/component_node.h"
#include "installclient/operations/i_operation.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {
class Package;
}

namespace ZolvaInstaller::InstallClient::Operations {

// Writes the state manifest of a package in the installer cache, so that the
// cache records the product's state after a run or after its rollback. The
// write runs as a task on the global thread pool; the operation finishes when
// it has ended. A write that fails, or one that cannot start, never fails the
// sequence: it ends as SuccessWithFail with an error line.
//
// With `runOnExecute` set the write happens in Run and Rollback only reports
// Success; clear, the reverse. Every call of the writing one starts a new
// write.
class UpdatePackageStateOperation : public IOperation {
    Q_OBJECT

public:
    // Neither the root node of the product's graph nor the package is owned;
    // both must outlive the operation.
    UpdatePackageStateOperation(const QString& id, const QString& description, ComponentNode* node, Package* package,
                                bool runOnExecute);
    // Waits for writes still running: they read the node and the package.
    ~UpdatePackageStateOperation() override;

    void SetStateManifestPath(const QString& path) { stateManifestPath = path; }
    QString GetStateManifestPath() const { return stateManifestPath; }

    void Rollback() override;
    bool UndoesOnRollback() const override { return !runOnExecute; }
    bool OnlyPreparesTheRun() const override { return true; }
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override { return description; }

protected:
    void Run() override;

private:
    // Starts the write on the pool; the status follows from its end.
    void ExecuteOperation();
    // The write itself, on a pool thread. Never throws.
    static Core::ReturnCode WriteState(ComponentNode* node, Package* package, const QString& path);

    const QString description;
    ComponentNode* const node;
    Package* const package;
    QString stateManifestPath;
    const bool runOnExecute;
    QList<QFuture<Core::ReturnCode>> writes;
};

} // namespace ZolvaInstaller::InstallClient::Operations
