#pragma once

#include "installclient/enumerations.h"
#include "installclient/sequence/unified_package_integrity_status.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

struct PackageAssemblyData;

// What the sequence executor needs of the collector of a run's package
// files: Start once with the run's packages, Stop for good (which always
// reports Finished(Cancel), in the collector's thread before it returns),
// Resume after a pause. Every package is reported once its files are all
// settled, and collection ends with one Finished.
class IUnifiedPackageCollector : public QObject {
    Q_OBJECT

public:
    ~IUnifiedPackageCollector() override = default;

    virtual void Start(const QList<PackageAssemblyData>& packages) = 0;
    virtual void Stop() = 0;
    virtual void Resume() = 0;

signals:
    void UnifiedPackageProcessed(const QString& opId, const QString& objId,
                                 ZolvaInstaller::InstallClient::UnifiedPackageIntegrityStatus integrityStatus);
    void Finished(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void DownloadProgress(quint64 current, quint64 total, quint64 speed);
    void FileIntegrityCheckProgress(const QString& filePath, int progress);
    void ConnectionError();
    void PayloadDownloadFailed(const QString& url);
    // Downloads of these addresses (as the manifests give them) have begun.
    void DownloadsStarted(const QStringList& urls);
    // The download of `url` failed and is tried again in `delayMs`: try
    // `attempt` of `attempts`.
    void DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);
    void PayloadDownloaded(const QString& url, qint64 bytes);
};

} // namespace ZolvaInstaller::InstallClient
