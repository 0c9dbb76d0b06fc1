#include "installclient/sequence/standard_sequence_executor.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/cache_folder_lock.h"
#include "core/io/cache_folder_record.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/signature_check.h"
#include "core/utils/single_instance.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/installerstate/install_progress.h"
#include "installclient/operations/ended_run_debris.h"
#include "installclient/operations/i_operation.h"
#include "installclient/sequence/operations_sequence.h"
#include "installclient/sequence/payload_data.h"
#include "installclient/sequence/thread_dispatch.h"
#include "installclient/sequence/unified_package_collector.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Operations::IOperation;
using Operations::OperationCompletionStatus;

namespace {

// So that the values travel through queued connections by these names too.
[[maybe_unused]] const bool metaTypesRegistered = [] {
    qRegisterMetaType<ExecutionStatus>("ExecutionStatus");
    qRegisterMetaType<OperationCompletionStatus>("OperationCompletionStatus");
    qRegisterMetaType<std::shared_ptr<IInstallProgressInfo>>("std::shared_ptr<IInstallProgressInfo>");
    return true;
}();

const QString integrityFailure =
    "Integrity check failed. It could happen for the following reasons:\n"
    " The corrupted or missing file in the package. Try to download full installer package again and restart "
    "installation.\n"
    " The corrupted data storage device on your machine. Please perform storage device health tests to rule out this "
    "reason. You may also refer to the installation guide for details.";

// Before anything of this run is written there: the partial files that
// ended runs left in the package folders this run fills go (the names this
// run fetches stay, whatever they are called), and the cache folders this
// run makes are recorded as made by it, with the names it puts there, so
// that a later removal takes those and nothing else. The folders are held
// shared for the run: a removal by another instance leaves them while it
// lasts.
std::vector<Core::IO::CacheFolderLock> PrepareCacheFolders(const QList<PackageAssemblyData>& packages)
{
    std::vector<Core::IO::CacheFolderLock> locks;
    // Only under the installer's lock: no other run of the user is making
    // or sweeping these folders then.
    if (!Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        return locks;
    }
    for (const PackageAssemblyData& package : packages) {
        QSet<QString> fetched{Core::manifestFileName, Core::Utils::Signature::GetFileName(Core::manifestFileName)};
        if (package.manifest) {
            for (const DataModel::Payload& payload : package.manifest->GetPayloads()) {
                fetched.insert(payload.GetFileName().section('/', 0, 0));
            }
        }
        // A run over another machine state (another user, another home)
        // that shares the cache holds the folders it fills, and the partial
        // files in them are its own, being written.
        const Core::IO::CacheFolderLock alone = Core::IO::CacheFolderLock::ForRemoval(package.location);
        if (alone.IsHeld()) {
            Operations::RemoveLeftPartialFiles(package.location, fetched);
        } else if (QFileInfo(package.location).isDir()) {
            Log::LogInfo(QString("'%1' is in use by another run; the partial files there stay.").arg(package.location));
        }
    }
    for (const PackageAssemblyData& package : packages) {
        if (package.downloadOnly || package.location.isEmpty()) {
            continue;
        }
        QStringList names{Core::manifestFileName, Core::Utils::Signature::GetFileName(Core::manifestFileName)};
        if (package.manifest) {
            for (const DataModel::Payload& payload : package.manifest->GetPayloads()) {
                names.append(payload.GetFileName());
            }
        }
        const QString root = QFileInfo(package.location).absolutePath();
        if (!QFileInfo::exists(root)) {
            Core::IO::CacheFolderRecord::Make(root);
        }
        locks.push_back(Core::IO::CacheFolderLock::Share(root));
        Core::IO::CacheFolderRecord::Make(package.location, names);
        locks.push_back(Core::IO::CacheFolderLock::Share(package.location));
    }
    return locks;
}

QString StatusName(ExecutionStatus status)
{
    try {
        return ExecutionStatusName(status);
    } catch (const Core::CoreException&) {
        return QString::number(qint32(status));
    }
}

std::unique_ptr<IUnifiedPackageCollector> NewPackageCollector(Core::DownloadManager::IDownloadManager* manager)
{
    return std::make_unique<UnifiedPackageCollector>(manager);
}

} // namespace

StandardSequenceExecutor::StandardSequenceExecutor(std::unique_ptr<OperationsSequence> sequence,
                                                   Core::DownloadManager::IDownloadManager* downloadManager,
                                                   CollectorFactory makeCollector)
    : sequence(sequence ? std::move(sequence) : std::make_unique<OperationsSequence>()),
      downloadManager(downloadManager), makeCollector(makeCollector ? std::move(makeCollector) : NewPackageCollector)
{
    order.reserve(this->sequence->operations.size());
    for (const std::unique_ptr<IOperation>& operation : this->sequence->operations) {
        order.push_back(operation.get());
        const QString id = operation->GetId();
        if (!id.isEmpty()) {
            operationsById.insert(id, operation.get());
            Log::LogDebug(QString("Operation id '%1' -> Object id '%2'").arg(id, operation->GetObjectId()));
        }
    }
    if (this->sequence->collectBeforeRunning) {
        std::copy_if(order.cbegin(), order.cend(), std::back_inserter(payloadsBeforeRemoval),
                     [](IOperation* operation) { return !operation->CanExecute(); });
    }
}

bool StandardSequenceExecutor::PayloadsBeforeRemovalReady()
{
    if (std::all_of(payloadsBeforeRemoval.cbegin(), payloadsBeforeRemoval.cend(),
                    [](IOperation* operation) { return operation->CanExecute(); })) {
        payloadsBeforeRemoval.clear();
    }
    return payloadsBeforeRemoval.isEmpty();
}

StandardSequenceExecutor::~StandardSequenceExecutor() = default;

IOperation* StandardSequenceExecutor::Current() const
{
    return order[currentIndex];
}

unsigned int StandardSequenceExecutor::Percentage() const
{
    return static_cast<unsigned int>(static_cast<float>(currentIndex) / static_cast<float>(order.size()) * 100.0f);
}

void StandardSequenceExecutor::Run()
{
    Log::LogInfo("<StandardSequenceExecutor>: Start sequence execution.");
    if (started && !finishReported) {
        Log::LogWarning("<StandardSequenceExecutor>: Sequence is already running; Run is ignored.");
        return;
    }
    if (finishReported && !AtEnd()) {
        // Its operations have run or been rolled back: nothing can run again.
        Log::LogWarning(QString("<StandardSequenceExecutor>: Sequence has already finished with status %1; it is not "
                                "executed again.")
                            .arg(StatusName(executionStatus)));
        emit Finished(executionStatus);
        return;
    }
    packageCollector.reset();
    started = true;
    if (AtEnd()) {
        Log::LogWarning("<StandardSequenceExecutor>: Sequence will not be executed, because it's already completed.");
        finishReported = true;
        emit Finished(ExecutionStatus::Success);
        return;
    }

    // Made before the sequence is announced, so that a stop requested by
    // a receiver of the announcement reaches it.
    packageCollector = makeCollector(downloadManager);
    IUnifiedPackageCollector* collector = packageCollector.get();
    connect(collector, &IUnifiedPackageCollector::UnifiedPackageProcessed, this,
            &StandardSequenceExecutor::PackageChecked);
    connect(collector, &IUnifiedPackageCollector::Finished, this, &StandardSequenceExecutor::PackageCollectorFinished);
    connect(collector, &IUnifiedPackageCollector::DownloadProgress, this, &ISequenceExecutor::DownloadProgress);
    connect(collector, &IUnifiedPackageCollector::FileIntegrityCheckProgress, this,
            &ISequenceExecutor::FileIntegrityCheckProgress);
    connect(collector, &IUnifiedPackageCollector::ConnectionError, this, &ISequenceExecutor::ConnectionError);
    connect(collector, &IUnifiedPackageCollector::PayloadDownloadFailed, this,
            &ISequenceExecutor::PayloadDownloadFailed);
    connect(collector, &IUnifiedPackageCollector::PayloadDownloaded, this, &ISequenceExecutor::PayloadDownloaded);
    connect(collector, &IUnifiedPackageCollector::DownloadRetryScheduled, this,
            &ISequenceExecutor::DownloadRetryScheduled);
    connect(collector, &IUnifiedPackageCollector::DownloadsStarted, this, &ISequenceExecutor::DownloadsStarted);

    QList<QString> objectIds;
    for (const IOperation* operation : order) {
        const QString objectId = operation->GetObjectId();
        if (!objectId.isEmpty()) {
            objectIds.append(objectId);
        }
    }
    emit SequenceReadyRun(objectIds);
    if (finishReported) {
        return;
    }
    cacheLocks = PrepareCacheFolders(sequence->assemblyData);
    packageCollector->Start(sequence->assemblyData);
    Schedule(NextStep::Execute);
}

void StandardSequenceExecutor::Schedule(NextStep step)
{
    nextStep = step;
    if (driving) {
        return;
    }
    driving = true;
    struct DriveEnd {
        StandardSequenceExecutor& executor;
        ~DriveEnd()
        {
            executor.nextStep = NextStep::None;
            executor.driving = false;
        }
    } end{*this};
    while (nextStep != NextStep::None && !finishReported) {
        const NextStep now = std::exchange(nextStep, NextStep::None);
        if (now == NextStep::Execute) {
            TryExecCurrentOperation();
        } else {
            RollbackCurrentOperation();
        }
    }
}

void StandardSequenceExecutor::TryExecCurrentOperation()
{
    if (inProgress != NextStep::None) {
        Log::LogInfo("<StandardOperationsExecutor>: skip execution, another operation is already in progress.");
        return;
    }
    if (AtEnd()) {
        throw Core::InvalidOperationException("<StandardOperationsExecutor>: operation iterator is out of bounds.");
    }
    if (rollbackStage) {
        Log::LogInfo("<StandardOperationsExecutor>: skip execution, the sequence is being rolled back.");
        return;
    }
    if (!PayloadsBeforeRemovalReady()) {
        Log::LogInfo("<StandardOperationsExecutor>: the payloads to install are collected and verified before "
                     "anything is removed.");
        if (collectorEnded) {
            RollbackBeforeCurrent();
        }
        return;
    }
    IOperation* operation = Current();
    if (!operation->CanExecute()) {
        Log::LogInfo(QString("<StandardOperationsExecutor>: operation '%1' is not ready for execution.")
                         .arg(operation->GetObjectId()));
        // Its package will never be reported once collection has ended.
        if (collectorEnded) {
            RollbackBeforeCurrent();
        }
        return;
    }
    disconnect(executeConnection);
    disconnect(connectionErrorConnection);
    executeConnection =
        connect(operation, &IOperation::Finished, this, &StandardSequenceExecutor::OperationExecuteFinished);
    connectionErrorConnection =
        connect(operation, &IOperation::ConnectionError, this, &ISequenceExecutor::ConnectionError);
    TellStops(operation);

    Log::LogUserInfo(QString("Starting execution of operation '%1'.").arg(operation->GetObjectId()));
    std::shared_ptr<InstallProgressBase> progress = operation->GetProgressInfo();
    if (!progress) {
        progress = std::make_shared<InstallProgressBase>(operation->GetDescription());
    }
    progress->SetProgress(Percentage());
    // Set before the announcement: a stop requested by one of its receivers
    // then waits for this operation's end instead of passing it by.
    inProgress = NextStep::Execute;
    emit OperationStarted(progress, operation->DisableRollback());
    operation->Execute();
}

void StandardSequenceExecutor::OperationExecuteFinished(OperationCompletionStatus completionStatus)
{
    disconnect(executeConnection);
    disconnect(connectionErrorConnection);
    if (completionStatus != OperationCompletionStatus::Cancel) {
        // A cancel that the operation did not follow: its end is an
        // ordinary one.
        disconnect(rollbackConnection);
    }
    const QString objectId = Current()->GetObjectId();
    Log::LogUserInfo(QString("Operation '%1' execution is finished with status %2.")
                         .arg(objectId, Operations::OperationStatusName(completionStatus)));
    inProgress = NextStep::None;
    if (finishReported) {
        Log::LogInfo("<StandardSequenceExecutor>: Sequence has already finished; the operation's end changes nothing.");
        return;
    }

    switch (completionStatus) {
    case OperationCompletionStatus::Fail:
        Log::LogError(QString("<StandardSequenceExecutor>: '%1' execution is failed. Rolling back all previous "
                              "operations.")
                          .arg(objectId));
        executionStatus = ExecutionStatus::Rollback;
        rollbackStage = true;
        // After a stop an operation's failure is the stop's (a back end
        // ended early): the run is still a cancelled one.
        rollingBackAFailure = !stopRequested;
        if (AtFirst()) {
            Log::LogInfo("First operation is failed, no need to rollback.");
            Report(executionStatus);
            return;
        }
        // The failed operation itself is not rolled back.
        --currentIndex;
        StartRollback();
        return;
    case OperationCompletionStatus::Cancel:
        // Its rollback, when StopCurrentOperation asked for it, is counted
        // by OperationRollbackFinished.
        return;
    case OperationCompletionStatus::SuccessWithFail:
        executionStatus = ExecutionStatus::SuccessWithFail;
        break;
    default:
        break;
    }
    if (stopRequested && !rollingBackAFailure && NothingLeftToStop()) {
        // The stop (and the rollback it asked for) came after the run's
        // last change: stopping now would only leave its clean-up undone.
        Log::LogInfo("<StandardSequenceExecutor>: the stop comes after the run's last change; the run is closed as "
                     "an uninterrupted one.");
        rollbackStage = false;
    } else if (rollbackStage || stopRequested) {
        StartRollback();
        return;
    }
    ++currentIndex;
    if (AtEnd()) {
        Log::LogInfo("<StandardSequenceExecutor>: All operations are succeeded.");
        Report(executionStatus);
        return;
    }
    Schedule(NextStep::Execute);
}

void StandardSequenceExecutor::StartRollback()
{
    rollbackStage = true;
    Log::LogInfo("<StandardSequenceExecutor::OperationExecuteFinished>: start rollback.");
    // Its Finished(Cancel) is ignored: the rollback stage is set already.
    StopCollector();
    Schedule(NextStep::Rollback);
}

void StandardSequenceExecutor::RollbackBeforeCurrent()
{
    if (!Current()->CanExecute()) {
        Log::LogInfo("<StandardOperationsExecutor>: payloads collector is finished, but current operation cannot be "
                     "executed. Need to rollback.");
    }
    rollbackStage = true;
    if (inProgress != NextStep::None) {
        // The running operation's end starts the rollback.
        return;
    }
    if (AtFirst()) {
        executionStatus = ExecutionStatus::Rollback;
        Report(executionStatus);
        return;
    }
    --currentIndex;
    Schedule(NextStep::Rollback);
}

ExecutionStatus StandardSequenceExecutor::EndOfRollback() const
{
    // A stop asked for while a failure is undone does not make the failure
    // a cancel: the run still ends for its reason.
    return stopRequested && !rollingBackAFailure ? ExecutionStatus::Cancel : ExecutionStatus::Rollback;
}

namespace {

// What the rollback shows when none of the operations it walks back over
// undoes anything (a removal stays done).
constexpr const char* StoppingWithNothingToUndo = QT_TRANSLATE_NOOP("UserVisibleStrings", "[StoppingWithNothingToUndo]");
// ... and when only the run's preparations are undone: nothing was
// installed yet.
constexpr const char* UndoingPreparationsOnly = QT_TRANSLATE_NOOP("UserVisibleStrings", "[UndoingPreparationsOnly]");
// ... or, in a run that only downloads, will never be: what arrived stays.
constexpr const char* UndoingPreparationsOfADownload =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[UndoingPreparationsOfADownload]");

} // namespace

bool StandardSequenceExecutor::AnythingLeftToUndo(bool preparationsToo) const
{
    for (std::size_t index = 0; index <= currentIndex && index < order.size(); ++index) {
        if (order[index]->UndoesOnRollback() && (preparationsToo || !order[index]->OnlyPreparesTheRun())) {
            return true;
        }
    }
    return false;
}

bool StandardSequenceExecutor::OnlyDownloads() const
{
    bool downloads = false;
    for (const auto& operation : order) {
        if (operation->OnlyDownloads()) {
            downloads = true;
        } else if (!operation->OnlyPreparesTheRun() && !operation->OnlyClosesTheRun()) {
            return false;
        }
    }
    return downloads;
}

bool StandardSequenceExecutor::NothingLeftToStop() const
{
    if (AnythingLeftToUndo(true)) {
        return false;
    }
    for (std::size_t index = currentIndex + 1; index < order.size(); ++index) {
        if (!order[index]->OnlyClosesTheRun()) {
            return false;
        }
    }
    return true;
}

void StandardSequenceExecutor::RollbackCurrentOperation()
{
    if (inProgress != NextStep::None) {
        Log::LogInfo("StandardOperationsExecutor>: skip rollback, another operation is already in progress.");
        return;
    }
    if (AtEnd()) {
        throw Core::InvalidOperationException("<StandardOperationsExecutor>: operation iterator is out of bounds.");
    }
    IOperation* operation = Current();
    disconnect(rollbackConnection);
    rollbackConnection =
        connect(operation, &IOperation::Finished, this, &StandardSequenceExecutor::OperationRollbackFinished);
    TellStops(operation);

    // Decided where the rollback begins, so that its text stays one.
    if (!rollbackText) {
        rollbackText = AnythingLeftToUndo(false) ? QString("Rolling back changes...")
                       : AnythingLeftToUndo(true)
                           ? Core::UserVisibleStringsBase::Translate(OnlyDownloads() ? UndoingPreparationsOfADownload
                                                                                     : UndoingPreparationsOnly)
                           : Core::UserVisibleStringsBase::Translate(StoppingWithNothingToUndo);
    }
    auto progress = std::make_shared<RollbackProgress>(*rollbackText, rollingBackAFailure);
    progress->SetProgress(Percentage());
    Log::LogUserInfo(QString("Starting rollback of operation '%1'.").arg(operation->GetObjectId()));
    inProgress = NextStep::Rollback;
    emit OperationStarted(progress, true);
    operation->Rollback();
}

void StandardSequenceExecutor::OperationRollbackFinished(OperationCompletionStatus completionStatus)
{
    disconnect(rollbackConnection);
    Log::LogUserInfo(QString("Operation '%1' rollback is finished with status %2.")
                         .arg(Current()->GetObjectId(), Operations::OperationStatusName(completionStatus)));
    inProgress = NextStep::None;
    rollbackStage = true;
    if (finishReported) {
        Log::LogInfo("<StandardSequenceExecutor>: Sequence has already finished; the rollback's end changes nothing.");
        return;
    }
    // A failed rollback does not stop the rollback of the operations before.
    if (completionStatus == OperationCompletionStatus::Fail) {
        executionStatus = ExecutionStatus::Fail;
    }
    if (AtFirst()) {
        if (executionStatus != ExecutionStatus::Fail) {
            executionStatus = EndOfRollback();
        }
        Report(executionStatus);
        return;
    }
    --currentIndex;
    Schedule(NextStep::Rollback);
}

void StandardSequenceExecutor::PackageChecked(const QString& opId, const QString& objId,
                                              UnifiedPackageIntegrityStatus checkStatus)
{
    const bool correct = checkStatus == UnifiedPackageIntegrityStatus::Correct;
    Log::LogInfo(QString("<StandardOperationsExecutor>: Package '%1' of operation '%2' is checked. Status: %3.")
                     .arg(objId, opId, correct ? "Correct" : "Incorrect"));
    if (rollbackStage || finishReported) {
        Log::LogInfo("<StandardOperationsExecutor>: Package check is ignored, because we are in rollback stage.");
        return;
    }
    const auto found = operationsById.constFind(opId);
    if (found == operationsById.constEnd()) {
        Log::LogWarning(QString("No such operation id '%1'").arg(opId));
        return;
    }
    IOperation* operation = found.value();
    if (operation->GetObjectId() != objId) {
        Log::LogError(QString("Object id '%1' is assigned to '%2', but '%3' is received from package collector.")
                          .arg(operation->GetObjectId(), opId, objId));
    } else if (correct) {
        Log::LogInfo(
            QString("<StandardOperationsExecutor>: integrity of '%1' is ok. Setting CanExecute to true.").arg(objId));
        operation->SetCanExecute(true);
        Schedule(NextStep::Execute);
        return;
    } else {
        Log::LogInfo(
            QString("<StandardOperationsExecutor>: integrity of '%1' is incorrect. Enable rollback.").arg(objId));
        // A payload found nowhere was said to be missing already; the
        // advice about damaged files and storage does not fit it.
        const QStringList errors = Log::GetUserInterfaceErrors();
        if (std::none_of(errors.cbegin(), errors.cend(), IsMissingPayloadError)) {
            Log::LogUserInterfaceError(integrityFailure);
        }
        rollingBackAFailure = !stopRequested;
    }
    operation->SetCanExecute(false);
    // The collector's Finished(Cancel) starts the rollback before this
    // returns; a collector that reports no end of its own leaves it to here.
    StopCollector();
    if (!rollbackStage && !finishReported) {
        RollbackBeforeCurrent();
    }
}

void StandardSequenceExecutor::PackageCollectorFinished(ExecutionStatus status)
{
    Log::LogInfo(
        QString("<StandardOperationsExecutor>: package collector finished. Status: %1.").arg(StatusName(status)));
    if (status != ExecutionStatus::Cancel) {
        collectorEnded = true;
    }
    if (AtEnd() || finishReported) {
        return;
    }
    if (status == ExecutionStatus::Cancel) {
        if (rollbackStage) {
            return;
        }
        Log::LogInfo("<StandardOperationsExecutor>: sequence execution is failed.");
    } else if ((Current()->CanExecute() && PayloadsBeforeRemovalReady()) || rollbackStage) {
        // An operation further on that cannot run starts the rollback when
        // the run reaches it.
        return;
    }
    RollbackBeforeCurrent();
}

void StandardSequenceExecutor::Report(ExecutionStatus status)
{
    if (finishReported) {
        Log::LogInfo(QString("<StandardSequenceExecutor>: Sequence end is reported already; status %1 is not "
                             "reported again.")
                         .arg(StatusName(status)));
        return;
    }
    finishReported = true;
    executionStatus = status;
    // The run uses its cache folders no longer: the sweep at its end may
    // take those that nothing claims, unless another run holds them.
    cacheLocks.clear();
    Log::LogInfo(
        QString("<StandardSequenceExecutor>: Sequence execution is finished with status %1.").arg(StatusName(status)));
    emit Finished(status);
}

void StandardSequenceExecutor::StopCollector()
{
    if (packageCollector) {
        packageCollector->Stop();
    }
}

bool StandardSequenceExecutor::AcceptRequest(const char* name) const
{
    if (started) {
        return true;
    }
    Log::LogWarning(
        QString("<StandardSequenceExecutor>: %1 is ignored, because the sequence is not running.").arg(name));
    return false;
}

void StandardSequenceExecutor::Stop()
{
    if (!AcceptRequest("Stop")) {
        return;
    }
    stopRequested.exchange(true);
    RunInThreadOf(this, [this] { StopHere(); });
}

void StandardSequenceExecutor::StopHere()
{
    if (finishReported) {
        Log::LogInfo("<StandardSequenceExecutor>: Sequence has already finished; stop is ignored.");
        return;
    }
    // Its Finished(Cancel) leads into the rollback stage.
    StopCollector();
}

void StandardSequenceExecutor::Resume()
{
    if (!AcceptRequest("Resume")) {
        return;
    }
    stopRequested.exchange(false);
    RunInThreadOf(this, [this] { ResumeHere(); });
}

void StandardSequenceExecutor::ResumeHere()
{
    if (finishReported || !packageCollector) {
        Log::LogInfo("<StandardSequenceExecutor>: Sequence has already finished; resume is ignored.");
        return;
    }
    packageCollector->Resume();
}

void StandardSequenceExecutor::StopCurrentOperation()
{
    if (AcceptRequest("StopCurrentOperation")) {
        RunInThreadOf(this, [this] { StopCurrentOperationHere(); });
    }
}

void StandardSequenceExecutor::StopCurrentOperationHere()
{
    if (finishReported || inProgress != NextStep::Execute) {
        Log::LogInfo("<StandardSequenceExecutor>: No operation is executing; there is nothing to cancel.");
        return;
    }
    IOperation* operation = Current();
    disconnect(connectionErrorConnection);
    disconnect(rollbackConnection);
    // Connected after the execute handler: the operation's Finished(Cancel)
    // ends its execution first, then counts as its rollback.
    rollbackConnection =
        connect(operation, &IOperation::Finished, this, &StandardSequenceExecutor::OperationRollbackFinished);
    operation->Cancel();
}

void StandardSequenceExecutor::TellStops(IOperation* operation)
{
    // Its execution and its rollback alike: one connection for both.
    connect(operation, &IOperation::WaitsOnStoppedProgram, this, &ISequenceExecutor::WaitsOnStoppedProgram,
            Qt::UniqueConnection);
    connect(operation, &IOperation::NoLongerWaitsOnStoppedProgram, this,
            &ISequenceExecutor::NoLongerWaitsOnStoppedProgram, Qt::UniqueConnection);
    connect(operation, &IOperation::BackEndEndedBySignal, this, &ISequenceExecutor::BackEndEndedBySignal,
            Qt::UniqueConnection);
}

void StandardSequenceExecutor::ResumeCurrentOperation()
{
    if (AcceptRequest("ResumeCurrentOperation")) {
        RunInThreadOf(this, [this] { ResumeCurrentOperationHere(); });
    }
}

void StandardSequenceExecutor::ResumeCurrentOperationHere()
{
    if (finishReported || rollbackStage || AtEnd()) {
        Log::LogInfo("<StandardSequenceExecutor>: The sequence is being rolled back or has finished; the current "
                     "operation is not run again.");
        return;
    }
    inProgress = NextStep::None;
    Current()->SetExecutionStatus(false);
    Schedule(NextStep::Execute);
}

ISequenceExecutor*
StandardSequenceExecutorFactory::Create(std::unique_ptr<InstallerState::IOperationsSequence> sequence,
                                        Core::DownloadManager::IDownloadManager* downloadManager)
{
    auto* built = dynamic_cast<OperationsSequence*>(sequence.get());
    if (!built) {
        throw Core::InvalidOperationException(
            "<StandardSequenceExecutorFactory>: the sequence was not built by the sequence creator.");
    }
    sequence.release();
    return new StandardSequenceExecutor(std::unique_ptr<OperationsSequence>(built), downloadManager);
}

} // namespace ZolvaInstaller::InstallClient
