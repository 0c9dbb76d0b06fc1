#pragma once

#include "installclient/installerstate/execution_status.h"
#include "installclient/installerstate/install_progress.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
}

namespace ZolvaInstaller::InstallClient {
struct ComponentGraph;
}

namespace ZolvaInstaller::InstallClient::InstallerState {

class IStrategyPackage;

// One run of the installer for an install mode: configured through the
// setters, then Execute on the worker thread; Stop and Resume come from the
// user-interface thread. ExecutionCompleted ends every run, once.
class IInstallStrategy : public QObject {
    Q_OBJECT
public:
    ~IInstallStrategy() override = default;

    virtual void SetDownloadManager(Core::DownloadManager::IDownloadManager*) {}
    virtual void SetDownloadLocation(const QString&) {}
    virtual void SetCacheLocations(const QString&, const QString&) {}
    virtual void SetInstanceId(const QString&) {}
    virtual void SetPackage(IStrategyPackage*) {}
    virtual void SetIgnoreErrors(bool) {}
    virtual void SetGraph(ComponentGraph*) {}
    // A removal's work in the installation folder (the user logs' copies,
    // the folder itself when the install made it), done on the worker
    // thread after a successful removal and before the installer's copy of
    // the package goes: that copy holds what tells a later run the folder
    // was made by the install, and the finish of a removal cut short before
    // this step.
    virtual void SetInstallFolderCleanUp(std::function<void()>) {}

public slots:
    virtual void Execute() = 0;
    virtual void Stop() = 0;
    virtual void Resume() = 0;

signals:
    void DownloadProgress(qint64 current, quint64 total, quint64 speed);
    void ExecutionCompleted(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void OperationStarted(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo> progressInfo,
                          bool disableRollback);
    void ReadyToStart(const QList<QString>& operationsList);
    void FileIntegrityCheckProgress(const QString& filePath, int progress);
    void ConnectionError();
    // See IOperation::WaitsOnStoppedProgram and NoLongerWaitsOnStoppedProgram.
    void WaitsOnStoppedProgram(const QString& program, qint64 pid);
    void NoLongerWaitsOnStoppedProgram(qint64 pid);
    // See IOperation::BackEndEndedBySignal.
    void BackEndEndedBySignal(qint64 pid, int signalNumber);
    void PayloadDownloadFailed(const QString& url);
    // Downloads of these addresses (as the manifests give them) have begun.
    void DownloadsStarted(const QStringList& urls);
    // The download of `url` failed and is tried again in `delayMs`: try
    // `attempt` of `attempts`.
    void DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);
    void PayloadDownloaded(const QString& url, qint64 bytes);
    void DownloadLocationResultAssigned(const QString& path);
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
