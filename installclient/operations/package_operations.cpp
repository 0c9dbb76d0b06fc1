/*
 * Provides the four package operations, each of which hands its own constant set of texts and
 * switches to a common base class. The install can also undo itself: on Rollback, or on its own
 * when its back end crashed, it creates a separate remove operation for the same component and
 * product. That removal reports through the event loop to RollbackFinished, which informs the
 * post-action and then emits the install's Finished.
 */
#include "installclient/operations/package_operations.h"

#include "core/log/log.h"
#include "datamodel/manifest.h"

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

const PackageOperationKind installKind{
    "install", "InstallOperation", "Installation of '%1'.", true,
    "Install process finished with status %1 and exit code %2.",
    "Installation of component has failed.\nComponent id: %1, name: %2, version: %3.", "Installing", "Install %1",
    true, true, true};

const PackageOperationKind removeKind{
    "remove", "RemoveOperation", "Removing of '%1'.", false,
    "Remove process finished with status %1 and exit code %2.",
    "Removal of component has failed.\nComponent id: %1, name: %2, version: %3.", "Removing", "Remove %1",
    false, true, false};

const PackageOperationKind repairKind{
    "repair", "RepairOperation", "Repair of '%1'.", false,
    "Repair process finished with status %1 and exit code %2.",
    "Repair of component has failed.\nComponent id: %1, name: %2, version: %3.", "Repairing", "Repair %1",
    false, true, false};

const PackageOperationKind unregisterKind{
    "unregister", "UnregisterOperation", "Unregistering of '%1'.", false,
    "Remove process finished with status %1 and exit code %2.",
    "Removal of component has failed.\nFailed to remove component from installer database. Component id: %1, "
    "name: %2, version: %3.",
    "Unregistering", "Unregister %1", false, false, false};

} // namespace

InstallOperation::InstallOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction,
                                   IPostOperationAction* postAction)
    : UnifiedPackageOperationBase(id, installKind, std::move(preAction), postAction)
{
}

void InstallOperation::Conclude(OperationCompletionStatus status, QProcess::ExitStatus exitStatus)
{
    // A failure with a normal exit is passed on as it is; only a crash that may be rolled back
    // holds Finished back until the removal has ended.
    if (status == OperationCompletionStatus::Fail && exitStatus == QProcess::CrashExit && !SkipRollback()) {
        Log::LogInfo(QString("The back end of '%1' did not end normally; its installation is removed again.")
                         .arg(GetId()));
        removalAfterCrash = true;
        StartRollbackRemoval();
        return;
    }
    emit Finished(status);
}

void InstallOperation::Rollback()
{
    if (SkipRollback()) {
        Log::LogInfo(QString("Skipping rolling back of '%1'.").arg(GetId()));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    // The removal after a crash sets this flag too, so a later Rollback does not start a second
    // one.
    if (rolledBack) {
        Log::LogInfo(QString("'%1' was already rolled back.").arg(GetId()));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    Log::LogInfo(QString("Rolling back of '%1'.").arg(GetId()));
    StartRollbackRemoval();
}

void InstallOperation::StartRollbackRemoval()
{
    // Set at the start and not cleared when the removal fails, so it is tried once per operation.
    rolledBack = true;
    // The removal gets no post-action of its own; RollbackFinished calls the install's instead, so
    // the change is handled once and as a rollback.
    auto* removal = new RemoveOperation(
        DataModel::Manifest::GenerateObjectId(productId, productVersion.ToString(), productLanguage), preAction,
        nullptr);
    removal->SetStowkeeperLocation(GetStowkeeperLocation());
    removal->SetStowkeeperCheckSums(GetStowkeeperCheckSums());
    removal->SetComponentInfo(componentManifest, componentManifestPath);
    removal->SetProductInfo(productId, productVersion, productLanguage);
    removal->SetSessionId(rollbackSessionId);
    removal->SetInstanceId(instanceId);
    // Finished may be emitted already inside Execute, so both connections are made before it, and
    // queued so that their handlers run only after it has returned. The second one frees the
    // removal.
    connect(removal, &IOperation::Finished, this, &InstallOperation::RollbackFinished, Qt::QueuedConnection);
    connect(removal, &IOperation::Finished, removal, &QObject::deleteLater, Qt::QueuedConnection);
    removal->Execute();
}

void InstallOperation::RollbackFinished(OperationCompletionStatus status)
{
    Log::LogInfo(QString("Rollback of install process finished with status %1.").arg(int(status)));
    CallPostAction(status, true);
    // The removal's status counts only when a rollback was asked for. After a crash the install
    // has still failed, so a removal ending in Success gives Finished(Fail) here.
    if (removalAfterCrash) {
        removalAfterCrash = false;
        emit Finished(OperationCompletionStatus::Fail);
        return;
    }
    emit Finished(status);
}

RemoveOperation::RemoveOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction,
                                 IPostOperationAction* postAction)
    : UnifiedPackageOperationBase(id, removeKind, std::move(preAction), postAction)
{
}

RepairOperation::RepairOperation(const QString& id, std::shared_ptr<IPreOperationAction> preAction,
                                 IPostOperationAction* postAction)
    : UnifiedPackageOperationBase(id, repairKind, std::move(preAction), postAction)
{
}

UnregisterOperation::UnregisterOperation(RemoveOperation* source)
    : UnifiedPackageOperationBase(source->GetId(), unregisterKind)
{
    TakeOverFrom(*source);
}

} // namespace ZolvaInstaller::InstallClient::Operations
