#pragma once

#include "installclient/installerstate/i_sequence_executor.h"
#include "installclient/installerstate/i_install_strategy.h"
#include "installclient/installerstate/i_sequence_creator.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::InstallClient::InstallerState {

// What the strategies share: the run's settings (most go on to the sequence
// creator at once), the stop flag and the executor of the running sequence,
// and the common end of a run.
class BaseStrategy : public IInstallStrategy {
    Q_OBJECT
public:
    // The texts of a kind of run for its end.
    struct CompletionTexts {
        QString finished;
        QString success;
        QString status; // "%1": the status's name
    };

    explicit BaseStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator);
    ~BaseStrategy() override;

    void SetDownloadManager(Core::DownloadManager::IDownloadManager* manager) override;
    void SetCacheLocations(const QString& installerCache, const QString& downloadCache) override;
    void SetInstanceId(const QString& id) override;
    void SetPackage(IStrategyPackage* package) override;
    void SetIgnoreErrors(bool ignore) override;
    void SetGraph(ComponentGraph* graph) override;

    void SetStowkeeperLocation(const QString& path);
    void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checkSums);
    void SetLogDir(const QString& folder);
    void SetInstallerId(const QString& id);
    void SetCacheDatabase(StowkeeperCommon::DB::CacheDatabase* database);

    QString GetInstallerCacheLocation() const { return installerCacheLocation; }
    QString GetDownloadCacheLocation() const { return downloadCacheLocation; }
    QString GetInstallerId() const { return installerId; }
    QString GetInstanceId() const { return instanceId; }
    Core::DownloadManager::IDownloadManager* GetDownloadManager() const { return downloadManager; }
    IStrategyPackage* GetPackage() const { return package; }
    ComponentGraph* GetGraph() const { return graph; }
    StowkeeperCommon::DB::CacheDatabase* GetCacheDatabase() const { return cacheDatabase; }
    bool IsStopRequested() const { return stopRequested.load(); }

protected:
    // Sets the flag, then has the running executor, if any, stop (and stop
    // its current operation too when asked).
    void RequestStop(bool currentOperationToo = false);
    // Clears the flag, then has the running executor resume likewise.
    void RequestResume(bool currentOperationToo = false);
    // The executor of the sequence that now runs, or null; the strategy's
    // thread only.
    void SetRunningExecutor(ISequenceExecutor* running) { runningExecutor = running; }

    // Runs `run` from the worker thread's event loop, which nothing may
    // leave: an exception ends the run with an error line naming the kind of
    // run ("The <runName> run failed: '<reason>'") and ExecutionCompleted(Fail).
    void RunGuarded(const QString& runName, const std::function<void()>& run);
    // Throws when the strategy was given no graph or one without a root.
    void RequireGraph() const;
    // The sequence `create` builds, or null after the error line ("Failed to
    // generate <runName> sequence, reason '...'.") and ExecutionCompleted(Fail).
    std::unique_ptr<IOperationsSequence> CreateSequence(
        const QString& runName, const std::function<std::unique_ptr<IOperationsSequence>()>& create);
    // Whether a stop was asked for before the sequence starts; then the run
    // ends with ExecutionCompleted(Cancel).
    bool CancelledBeforeStart();
    // Passes the executor's progress and failure signals on as the strategy's
    // own.
    void ForwardProgress(ISequenceExecutor* running, bool downloadSignalsToo = true);
    // Makes `folder` (private to the user) and runs the executor as the
    // running one; a folder that cannot be made ends the run with an error
    // line naming it ("Failed to create <folderName>: '<folder>'.") and
    // ExecutionCompleted(Fail), and the executor goes unrun.
    void RunInFolder(std::unique_ptr<ISequenceExecutor> executor, const QString& folder, const QString& folderName);

    // The common end of a run: the finished line; on Success the success
    // line (user log too), `closingWork` (which may end the run with Fail by
    // returning false) and the "Process completed." progress at 100; else the
    // status line at error level with the status's name (its number when it
    // has none). Then ExecutionCompleted with the status.
    void Complete(ExecutionStatus status, const CompletionTexts& texts,
                  const std::function<bool()>& closingWork = {});

    QString downloadCacheLocation;
    QString installerCacheLocation;
    QString installerId;
    QString instanceId;
    Core::DownloadManager::IDownloadManager* downloadManager = nullptr;
    IStrategyPackage* package = nullptr;
    ComponentGraph* graph = nullptr;
    std::unique_ptr<ISequenceCreator> sequenceCreator;
    std::atomic<bool> stopRequested{false};
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase = nullptr;

private:
    // Stop and Resume come from the user-interface thread. They never touch
    // the executor there: the call is queued to this strategy's thread, where
    // the executor lives and is deleted, and reaches it only if it still
    // exists then.
    void OnRunningExecutor(std::function<void(ISequenceExecutor&)> call);

    QPointer<ISequenceExecutor> runningExecutor;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
