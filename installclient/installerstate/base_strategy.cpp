/*
 * Carries what the install strategies have in common: settings passed on to the sequence creator,
 * the guarded start of a run, and its end. A run checks the graph, has a sequence created under
 * the graph's lock, then starts an executor in a prepared folder. Stop and resume requests set a
 * flag at once and reach the executor later, through this object's event loop. Failures are
 * logged, shown to the user once and reported as ExecutionCompleted.
 */
#include "installclient/installerstate/base_strategy.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "installclient/engine/component_graph.h"
#include "installclient/installerstate/i_strategy_package.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::InstallerState {

using Core::Log;

// The creator must not be null: the setters below call it without a test.
BaseStrategy::BaseStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator)
    : sequenceCreator(std::move(sequenceCreator))
{
}

BaseStrategy::~BaseStrategy() = default;

void BaseStrategy::SetDownloadManager(Core::DownloadManager::IDownloadManager* manager)
{
    downloadManager = manager;
}

void BaseStrategy::SetCacheLocations(const QString& installerCache, const QString& downloadCache)
{
    // The locations are kept here and also given to the creator, so they have to change through
    // this method for the two to agree.
    installerCacheLocation = installerCache;
    downloadCacheLocation = downloadCache;
    sequenceCreator->SetCacheLocations(installerCache, downloadCache);
}

void BaseStrategy::SetInstanceId(const QString& id)
{
    instanceId = id;
    sequenceCreator->SetInstanceId(id);
}

void BaseStrategy::SetPackage(IStrategyPackage* newPackage)
{
    package = newPackage;
    // A null package takes the manifest away from the creator as well, so it does not go on with
    // that of the previous package.
    sequenceCreator->SetPackageManifest(newPackage ? newPackage->GetManifest() : nullptr);
}

void BaseStrategy::SetIgnoreErrors(bool ignore)
{
    sequenceCreator->SetIgnoreErrors(ignore);
}

void BaseStrategy::SetGraph(ComponentGraph* newGraph)
{
    graph = newGraph;
}

void BaseStrategy::SetStowkeeperLocation(const QString& path)
{
    sequenceCreator->SetStowkeeperLocation(path);
}

void BaseStrategy::SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checkSums)
{
    sequenceCreator->SetStowkeeperCheckSums(checkSums);
}

void BaseStrategy::SetLogDir(const QString& folder)
{
    sequenceCreator->SetLogDir(folder);
}

void BaseStrategy::SetInstallerId(const QString& id)
{
    installerId = id;
    sequenceCreator->SetInstallerId(id);
}

void BaseStrategy::SetCacheDatabase(StowkeeperCommon::DB::CacheDatabase* database)
{
    cacheDatabase = database;
}

namespace {

// A reason the run ends with reaches the window's error list, once however
// many layers report it.
void ReportToUser(const QString& reason)
{
    // An empty reason is dropped, and one already in the list is not added again.
    if (!reason.isEmpty() && !Log::GetUserInterfaceErrors().contains(reason)) {
        Log::LogUserInterfaceError(reason);
    }
}

constexpr const char* notAFolderText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[CannotCreateFolderFileInTheWay|Entry[%1]]");

// The entry on the folder's path that is there but is not a folder (a file,
// a link to one, a link that leads nowhere); empty when nothing of the path
// is in the way.
QString FileInTheWayOf(const QString& folder)
{
    // Walks up from the folder to the first entry that is there. With "/opt/a/b/c" and a file at
    // "/opt/a", the entries c and b are not found and "/opt/a" is returned. The root is not
    // examined.
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && path != QDir::rootPath();
         path = QFileInfo(path).path()) {
        const QFileInfo entry(path);
        // exists() follows links and is false for one that leads nowhere, hence the second test.
        if (entry.exists() || entry.isSymLink()) {
            // isDir() follows links too, so a link to a folder is not in the way. The walk can end
            // here, because whatever lies above an existing entry must be a folder.
            return entry.isDir() ? QString() : path;
        }
    }
    return {};
}

// Why the folder cannot be made, as far as the user can put it right.
QString CannotCreateText(const QString& folder)
{
    QString text = QString("Cannot create the folder '%1'.").arg(folder);
    if (const QString inTheWay = FileInTheWayOf(folder); !inTheWay.isEmpty()) {
        text += '\n' + Core::UserVisibleStringsBase::Translate(notAFolderText).arg(inTheWay);
    }
    return text;
}

} // namespace

void BaseStrategy::RequestStop(bool currentOperationToo)
{
    // Set at once rather than in the queued call, so that CancelledBeforeStart sees a stop that
    // comes before there is an executor.
    stopRequested.exchange(true);
    OnRunningExecutor([currentOperationToo](ISequenceExecutor& running) {
        running.Stop();
        if (currentOperationToo) {
            running.StopCurrentOperation();
        }
    });
}

void BaseStrategy::RequestResume(bool currentOperationToo)
{
    // Takes back a stop that has not been acted on yet, so a run that has not started can still go
    // ahead.
    stopRequested.exchange(false);
    OnRunningExecutor([currentOperationToo](ISequenceExecutor& running) {
        running.Resume();
        if (currentOperationToo) {
            running.ResumeCurrentOperation();
        }
    });
}

// Takes `call` by value and moves it into the queued lambda, which runs after the caller has
// returned. With `this` as context Qt drops the call if the strategy is destroyed first.
void BaseStrategy::OnRunningExecutor(std::function<void(ISequenceExecutor&)> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            // Tested when the call runs, not when it is queued, because the run may have ended in
            // between and Complete has then cleared the pointer.
            if (runningExecutor) {
                call(*runningExecutor);
            }
        },
        Qt::QueuedConnection);
}

// Ends a run with one ExecutionCompleted. `closingWork` may be empty and runs only after a
// success; if it returns false, the run ends as Fail and the final progress step is left out.
void BaseStrategy::Complete(ExecutionStatus status, const CompletionTexts& texts,
                            const std::function<bool()>& closingWork)
{
    // Cleared first, so that a stop or resume still in the queue does not reach an executor that
    // is done.
    runningExecutor = nullptr;
    Log::LogInfo(texts.finished);
    if (status == ExecutionStatus::Success) {
        Log::Instance().Message(Log::info, true, texts.success);
        Log::LogInfo(texts.success);
        if (closingWork && !closingWork()) {
            emit ExecutionCompleted(ExecutionStatus::Fail);
            return;
        }
        auto completed = std::make_shared<InstallProgressBase>("Process completed.");
        completed->SetProgress(100);
        emit OperationStarted(completed, true);
    } else {
        QString name;
        try {
            name = ExecutionStatusName(status);
        } catch (const Core::CoreException&) {
            // A status without a name is shown as its number, so the exception does not keep
            // ExecutionCompleted from being emitted.
            name = QString::number(qint32(status));
        }
        Log::LogUserError(texts.status.arg(name));
    }
    emit ExecutionCompleted(status);
}

// Turns an exception from `run` into a Fail result, since listeners would otherwise wait for an
// ExecutionCompleted that never comes. It covers only what happens before `run` returns, not work
// that an executor does later from the event loop.
void BaseStrategy::RunGuarded(const QString& runName, const std::function<void()>& run)
{
    try {
        run();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("The %1 run failed: '%2'").arg(runName, exception.GetReason()));
        // The reason is what the user needs to read about the failure.
        ReportToUser(exception.GetReason());
        emit ExecutionCompleted(ExecutionStatus::Fail);
    } catch (const std::exception& exception) {
        Log::LogError(QString("The %1 run failed: '%2'").arg(runName, QString::fromLocal8Bit(exception.what())));
        ReportToUser(QString::fromLocal8Bit(exception.what()));
        emit ExecutionCompleted(ExecutionStatus::Fail);
    }
}

void BaseStrategy::RequireGraph() const
{
    // Throws instead of emitting, so inside RunGuarded a missing graph ends the run like any other
    // failure.
    if (!graph || !graph->root) {
        throw Core::InvalidOperationException("Strategy execution is invoked with uninitialized components graph.");
    }
}

// A null result after an exception means that the failure has already been reported through
// ExecutionCompleted, so the caller should simply return. Exceptions of other types pass through
// to the caller.
std::unique_ptr<IOperationsSequence> BaseStrategy::CreateSequence(
    const QString& runName, const std::function<std::unique_ptr<IOperationsSequence>()>& create)
{
    try {
        // The creator walks the graph, which the facade reads meanwhile.
        const auto hold = LockGraph(graph);
        return create();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Failed to generate %1 sequence, reason '%2'.").arg(runName, exception.GetReason()));
        ReportToUser(exception.GetReason());
        // Leaving the try block has already released the graph, so a slot that runs directly from
        // this signal can lock it.
        emit ExecutionCompleted(ExecutionStatus::Fail);
        return nullptr;
    }
}

// True means that Cancel has been reported and the caller must not start. The flag stays set here;
// RequestResume clears it.
bool BaseStrategy::CancelledBeforeStart()
{
    if (!stopRequested.load()) {
        return false;
    }
    emit ExecutionCompleted(ExecutionStatus::Cancel);
    return true;
}

void BaseStrategy::RunInFolder(std::unique_ptr<ISequenceExecutor> executor, const QString& folder,
                               const QString& folderName)
{
    // The folder is created only if its path passes the check. On either failure `executor` is
    // destroyed with this function's parameter and never runs.
    if (Core::IO::IsPathMaliciousRecursive(folder) || !Core::IO::CreateProtectedDirectory(folder, false)) {
        Log::LogError(QString("Failed to create %1: '%2'.").arg(folderName, folder));
        ReportToUser(CannotCreateText(folder));
        emit ExecutionCompleted(ExecutionStatus::Fail);
        return;
    }
    // Set before Run(): if the run ended within that call, setting it afterwards would bring back
    // the pointer that Complete had cleared.
    SetRunningExecutor(executor.get());
    // release() gives up ownership, so the executor is not destroyed when this function returns
    // and can go on working from the event loop.
    executor.release()->Run();
}

// Passes the executor's signals on as the strategy's own. Connect before Run(), since signals
// emitted earlier are lost. DownloadProgress is passed on even when `downloadSignalsToo` is false.
void BaseStrategy::ForwardProgress(ISequenceExecutor* running, bool downloadSignalsToo)
{
    connect(running, &ISequenceExecutor::DownloadProgress, this, &IInstallStrategy::DownloadProgress);
    connect(running, &ISequenceExecutor::OperationStarted, this, &IInstallStrategy::OperationStarted);
    connect(running, &ISequenceExecutor::WaitsOnStoppedProgram, this, &IInstallStrategy::WaitsOnStoppedProgram);
    connect(running, &ISequenceExecutor::NoLongerWaitsOnStoppedProgram, this,
            &IInstallStrategy::NoLongerWaitsOnStoppedProgram);
    connect(running, &ISequenceExecutor::BackEndEndedBySignal, this, &IInstallStrategy::BackEndEndedBySignal);
    if (!downloadSignalsToo) {
        return;
    }
    connect(running, &ISequenceExecutor::FileIntegrityCheckProgress, this,
            &IInstallStrategy::FileIntegrityCheckProgress);
    connect(running, &ISequenceExecutor::ConnectionError, this, &IInstallStrategy::ConnectionError);
    connect(running, &ISequenceExecutor::PayloadDownloadFailed, this, &IInstallStrategy::PayloadDownloadFailed);
    connect(running, &ISequenceExecutor::PayloadDownloaded, this, &IInstallStrategy::PayloadDownloaded);
    connect(running, &ISequenceExecutor::DownloadRetryScheduled, this, &IInstallStrategy::DownloadRetryScheduled);
    connect(running, &ISequenceExecutor::DownloadsStarted, this, &IInstallStrategy::DownloadsStarted);
    // The one signal that changes its name on the way: SequenceReadyRun leaves the strategy as
    // ReadyToStart.
    connect(running, &ISequenceExecutor::SequenceReadyRun, this, &IInstallStrategy::ReadyToStart);
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
