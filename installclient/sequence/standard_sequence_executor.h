#pragma once

#include "core/io/cache_folder_lock.h"
#include "downloadmanager/download_fwd.h"
#include "installclient/enumerations.h"
#include "installclient/installerstate/i_sequence_creator.h"
#include "installclient/installerstate/i_sequence_executor.h"
#include "installclient/operations/operation_completion_status.h"
#include "installclient/sequence/unified_package_integrity_status.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ZolvaInstaller::InstallClient {

namespace Operations {
class IOperation;
}
struct OperationsSequence;
class IUnifiedPackageCollector;

// Runs the operations of one sequence one at a time and in order. An
// operation starts once the package collector has reported its package
// correct (operations without a package can run from the start); when an
// operation fails, a package is incorrect, collection ends while the current
// operation still cannot run, or the run is stopped, the operations already
// run are rolled back in reverse order. Every run ends with exactly one
// Finished.
//
// The executor lives on the thread that calls Run, with its operations and
// its collector; that thread runs an event loop. Stop, Resume and the
// current-operation forms may be called from any thread: the stop flag
// changes at once, the rest is done in the executor's thread.
class StandardSequenceExecutor final : public ISequenceExecutor {
    Q_OBJECT

public:
    // Makes the package collector of a run; by default the one that
    // collects and verifies the files through the download manager.
    using CollectorFactory =
        std::function<std::unique_ptr<IUnifiedPackageCollector>(Core::DownloadManager::IDownloadManager*)>;

    // The manager is not owned and must outlive the executor.
    StandardSequenceExecutor(std::unique_ptr<OperationsSequence> sequence,
                             Core::DownloadManager::IDownloadManager* downloadManager,
                             CollectorFactory makeCollector = {});
    ~StandardSequenceExecutor() override;

    StandardSequenceExecutor(const StandardSequenceExecutor&) = delete;
    StandardSequenceExecutor& operator=(const StandardSequenceExecutor&) = delete;

    // Starts the run. A run that has ended reports its end again; a run in
    // progress is left alone.
    void Run() override;
    void Stop() override;
    // Cancels the operation that is running; it then counts as rolled back.
    void StopCurrentOperation() override;
    void Resume() override;
    // Runs the current operation again from its start (after a transfer it
    // had to give up); not once the rollback has begun.
    void ResumeCurrentOperation() override;

private slots:
    void
    OperationRollbackFinished(ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus completionStatus);
    void
    OperationExecuteFinished(ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus completionStatus);
    void PackageChecked(const QString& opId, const QString& objId,
                        ZolvaInstaller::InstallClient::UnifiedPackageIntegrityStatus checkStatus);
    void PackageCollectorFinished(ZolvaInstaller::InstallClient::ExecutionStatus status);

private:
    // Passes the operation's stopped programs on.
    void TellStops(Operations::IOperation* operation);
    // What the drive loop does next with the current operation, and which
    // call of it has started and not yet reported its end.
    enum class NextStep { None, Execute, Rollback };

    Operations::IOperation* Current() const;
    bool AtEnd() const { return currentIndex >= order.size(); }
    bool AtFirst() const { return currentIndex == 0; }
    // Whether the current operation or one before it undoes anything when
    // rolled back; without `preparationsToo` only what installs counts.
    bool AnythingLeftToUndo(bool preparationsToo) const;
    // Whether a stop asked for now would leave nothing to spare: nothing
    // done so far is undone by a rollback (a removal's runs) and what is
    // left after the current operation only closes the run. Stopping then
    // would only leave the run's clean-up undone.
    bool NothingLeftToStop() const;
    // Whether the sequence downloads and does nothing else but prepare and
    // close the run: it installs nothing.
    bool OnlyDownloads() const;
    // How a rollback ends that reached the first operation.
    ExecutionStatus EndOfRollback() const;
    unsigned int Percentage() const;

    // Requests a step and runs the steps that follow, in a loop rather than
    // by recursion: an operation that reports its end inside Execute or
    // Rollback only leaves the next step for the loop around that call.
    void Schedule(NextStep step);
    void TryExecCurrentOperation();
    void RollbackCurrentOperation();
    // Enters the rollback with the current operation, which has run.
    void StartRollback();
    // Enters the rollback while the current operation has not run: rolls
    // back the ones before it, or ends the run at the first.
    void RollbackBeforeCurrent();
    void Report(ExecutionStatus status);
    void StopCollector();

    void StopHere();
    void ResumeHere();
    void StopCurrentOperationHere();
    void ResumeCurrentOperationHere();
    // False (with a log line) before Run, when the request is dropped.
    bool AcceptRequest(const char* name) const;

    std::unique_ptr<OperationsSequence> sequence;
    Core::DownloadManager::IDownloadManager* downloadManager;
    CollectorFactory makeCollector;
    QHash<QString, Operations::IOperation*> operationsById;
    // The operations in sequence order, not owned.
    std::vector<Operations::IOperation*> order;
    std::size_t currentIndex = 0;
    // The download-cache folders this run fills and installs from, held
    // shared for the run.
    std::vector<Core::IO::CacheFolderLock> cacheLocks;
    // What the rollback, once begun, says it does (one text for all of it).
    std::optional<QString> rollbackText;
    // Set before the call of Execute or Rollback (the operation may report
    // its end inside it), cleared when its end is handled.
    NextStep inProgress = NextStep::None;
    // Once set, never cleared.
    bool rollbackStage = false;
    // The rollback undoes a failure (an operation failed, a payload was
    // wrong), not a stop.
    bool rollingBackAFailure = false;
    // The collector has ended (Success or Fail) on its own: a current
    // operation that cannot run will never become able to.
    bool collectorEnded = false;
    bool finishReported = false;
    // The operations that wait for their payloads, when the sequence is to
    // collect them before running: no operation runs until all of them can.
    // Emptied once they all can.
    QList<Operations::IOperation*> payloadsBeforeRemoval;
    bool PayloadsBeforeRemovalReady();
    ExecutionStatus executionStatus = ExecutionStatus::Success;
    NextStep nextStep = NextStep::None;
    bool driving = false;
    QMetaObject::Connection executeConnection;
    QMetaObject::Connection rollbackConnection;
    QMetaObject::Connection connectionErrorConnection;
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    // Declared last: destroyed first.
    std::unique_ptr<IUnifiedPackageCollector> packageCollector;
};

// The executors of the run strategies.
class StandardSequenceExecutorFactory final : public InstallerState::ISequenceExecutorFactory {
public:
    // Throws Core::InvalidOperationException for a sequence that no
    // sequence creator of this system built.
    ISequenceExecutor* Create(std::unique_ptr<InstallerState::IOperationsSequence> sequence,
                              Core::DownloadManager::IDownloadManager* downloadManager) override;
};

} // namespace ZolvaInstaller::InstallClient
