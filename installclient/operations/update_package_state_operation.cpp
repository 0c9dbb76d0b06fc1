/*
 * Run and Rollback lead to one shared routine, and the flag given at construction decides which of
 * them calls it. The routine reads the object id on the calling thread, queues the write and
 * returns at once; a future watcher later turns the task's return code into the Finished signal.
 * The future of each write is also kept in a list, which the destructor works through because the
 * task uses borrowed pointers.
 */
#include "installclient/operations/update_package_state_operation.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/documents/package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;
using Core::ReturnCode;

namespace {

const QString cannotLoadManifest = QStringLiteral("<UpdatePackageStateOperation>: Cannot load package manifest.");

void LogWriteException(const QString& reason)
{
    Log::LogError(QString("Exception occured during writing of state manifest: '%1'").arg(reason));
}

} // namespace

UpdatePackageStateOperation::UpdatePackageStateOperation(const QString& id, const QString& description,
                                                         ComponentNode* node, Package* package, bool runOnExecute)
    : IOperation(id), description(description), node(node), package(package), runOnExecute(runOnExecute)
{
}

UpdatePackageStateOperation::~UpdatePackageStateOperation()
{
    // Destroying a QFuture does not wait for its task, so without this loop a task could still use
    // the node and the package after their owner deletes them.
    for (QFuture<ReturnCode>& write : writes) {
        write.waitForFinished();
    }
}

void UpdatePackageStateOperation::Run()
{
    if (runOnExecute) {
        ExecuteOperation();
    } else {
        emit Finished(OperationCompletionStatus::Success);
    }
}

void UpdatePackageStateOperation::Rollback()
{
    if (runOnExecute) {
        emit Finished(OperationCompletionStatus::Success);
    } else {
        ExecuteOperation();
    }
}

std::unique_ptr<InstallProgressBase> UpdatePackageStateOperation::GetProgressInfo() const
{
    return std::make_unique<InstallProgressBase>(description);
}

void UpdatePackageStateOperation::ExecuteOperation()
{
    // A package whose manifest is gone leaves the cache as it is; the
    // sequence goes on.
    QString objectId;
    // Stays empty unless an exception is caught, so the error line names a cause only when there
    // is one.
    QString reason;
    try {
        const DataModel::PackageManifest* manifest = package ? package->GetManifest() : nullptr;
        if (manifest) {
            objectId = manifest->GetObjectId();
        }
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
    } catch (const std::exception& exception) {
        reason = QString::fromLocal8Bit(exception.what());
    }
    // A null package, a null manifest, an empty id and a caught exception all end here. WriteState
    // relies on it, as it calls the package without a null check.
    if (objectId.isEmpty()) {
        Log::LogError(reason.isEmpty() ? cannotLoadManifest : QString("%1 %2").arg(cannotLoadManifest, reason));
        emit Finished(OperationCompletionStatus::SuccessWithFail);
        return;
    }
    Log::LogInfo(QString("Updating components states of '%1'.").arg(objectId));

    auto* watcher = new QFutureWatcher<ReturnCode>(this);
    // Connected before `setFuture`, so that a write which ends at once still reaches the handler.
    connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] {
        const ReturnCode result = watcher->result();
        // Deferred because the watcher is still emitting the signal that runs this handler.
        watcher->deleteLater();
        emit Finished(result == ReturnCode::Success ? OperationCompletionStatus::Success
                                                    : OperationCompletionStatus::SuccessWithFail);
    });
    // The pointers and the path are copied into the task, so a later SetStateManifestPath does not
    // change a write already started.
    QFuture<ReturnCode> write = QtConcurrent::run(
        QThreadPool::globalInstance(), &UpdatePackageStateOperation::WriteState, node, package, stateManifestPath);
    writes.append(write);
    watcher->setFuture(write);
}

ReturnCode UpdatePackageStateOperation::WriteState(ComponentNode* node, Package* package, const QString& path)
{
    try {
        if (!node) {
            Log::LogError("<UpdatePackageStateOperation>: No product node to take the state from.");
            return ReturnCode::Error;
        }
        // A product that is not installed counts as Success, so the operation ends as Success
        // although no file was written.
        if (!node->IsInstalled()) {
            Log::LogInfo(QString("Product is not installed, state manifest '%1' is not written.").arg(path));
            return ReturnCode::Success;
        }
        const ReturnCode written = package->WriteStateManifest(path);
        if (written != ReturnCode::Success) {
            Log::LogError(
                QString("<UpdatePackageStateOperation>: State manifest '%1' could not be written.").arg(path));
        }
        return written;
    } catch (const Core::CoreException& exception) {
        LogWriteException(exception.GetReason());
    } catch (const std::exception& exception) {
        LogWriteException(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        LogWriteException("unknown exception");
    }
    // Reached only from the catch blocks; the watcher's handler turns Error into SuccessWithFail.
    return ReturnCode::Error;
}

} // namespace ZolvaInstaller::InstallClient::Operations
