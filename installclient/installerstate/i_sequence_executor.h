#pragma once

#include "installclient/installerstate/execution_status.h"
#include "installclient/installerstate/install_progress.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace ZolvaInstaller::InstallClient {

// Runs one operation sequence on signals: announces each operation, reports
// downloads and checks, and ends with one Finished.
class ISequenceExecutor : public QObject {
    Q_OBJECT
public:
    ~ISequenceExecutor() override = default;

public slots:
    virtual void Run() = 0;
    virtual void Stop() = 0;
    virtual void StopCurrentOperation() = 0;
    virtual void Resume() = 0;
    virtual void ResumeCurrentOperation() = 0;

signals:
    void Finished(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void OperationStarted(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo> progressInfo,
                          bool disableRollback);
    // Bytes so far, bytes in all and the current speed, all unsigned (a
    // strategy passes `current` on signed).
    void DownloadProgress(quint64 current, quint64 total, quint64 speed);
    void SequenceReadyRun(const QList<QString>& operationIds);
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
};

} // namespace ZolvaInstaller::InstallClient
