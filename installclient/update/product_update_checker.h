#pragma once

#include "core/version_range.h"
#include "datamodel/display/display.h"
#include "downloadmanager/download_fwd.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"
#include "downloadmanager/transfer_bounds.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/installerstate/execution_status.h"
#include "installclient/package/product.h"
#include "installclient/update/manifest_data.h"
#include "installclient/update/update_folders.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <utility>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
class UnifiedPackageManifest;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::Core::CommandLine {
struct HandedOverOptions;
}

namespace ZolvaInstaller::Core::Utils {
class CheckedPayload;
class SingleInstance;
class VerifiedProgram;
}

namespace ZolvaInstaller::InstallClient {

// Finds out, for every installed product of a product pool, whether a newer
// version is published online: the installed package manifest includes a
// channel manifest, the channel lists package manifests, and the newest
// suitable one lists the newer product and the bootstrapper that installs it.
// A check is a chain of four stages that the checker starts by emitting its
// own signals (a stage with nothing to do is skipped); it ends with exactly
// one ProductUpdateCheckFinished. Lives on one thread; only the atomic flags
// are read from others.
//
// An update that a check recorded is then taken in two steps: DownloadUpdate
// fetches the update's bootstrapper archive, verifies it and unpacks it into
// a private update folder (with the update's package manifest beside it);
// InstallUpdate verifies the unpacked bootstrapper against its signed
// manifest and starts it, waiting for it or detached.
class ProductUpdateChecker : public QObject {
    Q_OBJECT

public:
    // `singleInstance` is the installer's own lock, owned by the start-up:
    // a bootstrapper run in sync mode gets it for as long as it runs. Null:
    // no lock is touched.
    explicit ProductUpdateChecker(Core::DownloadManager::IDownloadManager* downloadManager,
                                  Core::Utils::SingleInstance* singleInstance = nullptr);
    ~ProductUpdateChecker() override;

    bool GetCheckForUpdateInProgress() const { return checkInProgress; }
    // The least every download of the checker (the manifests and
    // signatures of a check, the bootstrapper's archive) must gain in every
    // window before it counts as stalled and is cut off.
    void SetUpdateDownloadPace(qint64 minimumBytes, int windowMs);

    // The most bytes a check fetches for a signature whose size its
    // reference does not list; a signature with its certificates takes a
    // few kilobytes.
    static constexpr qint64 signatureFetchLimit = qint64(1) << 20;

signals:
    void CheckForProductUpdateInProgressChanged();
    void StartChannelManifestsDownload();
    void StartChannelManifestsAnalysis();
    void StartPackageManifestsDownload();
    void StartPackageManifestsAnalysis();
    void ProductUpdateDownloadFinished(ExecutionStatus status);
    void DownloadProgress(qulonglong current, qulonglong total, qulonglong speed);
    void ProductUpdateCheckFinished(ExecutionStatus status, QMap<Index, DataModel::Display> productsWithUpdate);
    void ProductUpdateFinished(ExecutionStatus status);
    void ConnectionError();
    void PayloadDownloadFailed(QString url);
    void ChannelManifestFinished();
    void PackageManifestFinished();
    // A file of a check or the update's archive is asked of its server, and
    // that fetch has ended (received, failed or cancelled): whoever tells
    // the user about waits hears of each one.
    void FetchStarted(const QString& url);
    void FetchEnded(const QString& url);
    // A file of a check failed and the check's download tries it again in
    // `delayMs`: `attempt` of `attempts` tries in all is the next.
    void FetchRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);

private slots:
    void ChannelManifestsDownload();
    void ChannelManifestsAnalysis();
    void PackageManifestsDownload();
    void PackageManifestsAnalysis();
    void ChannelManifestsDownloadFinished(Core::DownloadManager::NetResponse response);
    void ChannelManifestsJobComplete(Core::DownloadManager::Job job, Core::DownloadManager::NetResponse response);
    void PackageManifestsDownloadFinished(Core::DownloadManager::NetResponse response);
    void PackageManifestsJobComplete(Core::DownloadManager::Job job, Core::DownloadManager::NetResponse response);

public slots:
    void Start(UnifiedObjectsPool<Product>* products);
    void Stop();
    // Downloads and unpacks the update recorded for the installed product
    // `index`; answers with one ProductUpdateDownloadFinished unless
    // cancellation was requested or an update is already launched.
    void DownloadUpdate(Index index);
    // Starts the unpacked bootstrapper with `arguments` and the update's
    // product options, on the caller's thread: Success, Fail or Cancel.
    ExecutionStatus InstallUpdate(QStringList arguments, bool syncMode);
    // Lets a new DownloadUpdate in.
    void Resume();

private:
    // The two download stages differ only in their names, texts and the
    // stage that follows them.
    struct DownloadStage;
    static const DownloadStage channelStage;
    static const DownloadStage packageStage;

    void SetCheckForUpdateInProgress(bool value);
    bool IsCancelled(const QString& text) const;
    void AddDownloadJob(QHash<QString, ManifestData>& manifests, const ManifestData& data);
    // The bounds of one fetch of a check: no longer than the listed size
    // (else `ceiling`), at the checker's pace, within the time a file of
    // that size is given.
    Core::DownloadManager::TransferBounds FetchBounds(qint64 listedSize, qint64 ceiling) const;
    void AddProductChannel(Product* product);
    // Emits `download` when jobs wait, else `analysis` when there is
    // anything to analyse, else ends the check with no update.
    void GoOn(void (ProductUpdateChecker::*download)(), void (ProductUpdateChecker::*analysis)(),
              bool anythingToAnalyse);
    void StartDownload(const DownloadStage& stage);
    void StartDownloadJobs(const DownloadStage& stage);
    void DownloadFinished(const DownloadStage& stage, const Core::DownloadManager::NetResponse& response);
    void JobComplete(const Core::DownloadManager::Job& job, const Core::DownloadManager::NetResponse& response);
    void FailCheck();
    // A file a check fetched is refused when its bytes are not those its
    // signed list gives: removed, the user told where it came from, and the
    // check fails instead of reporting no update.
    bool KeepFetched(const Core::DownloadManager::Job& job);
    // Names the file whose fetch failed, its address and what arrived.
    void TellFailedFetch(const Core::DownloadManager::Job& job,
                         const Core::DownloadManager::NetResponse& response) const;
    void TellUnusableFetch(const ManifestData& data, const QString& reason);
    // Throws when a file of the manifest failed to arrive in this check (a
    // refused signature file must not let its manifest in on its checksum).
    void ThrowIfFetchFailed(const ManifestData& data) const;
    void RecordUpdate(Product* candidate, const ManifestData& data, const DataModel::PackageManifest& manifest,
                      const DataModel::UnifiedPackageManifest& target, const QString& packageFile,
                      QMap<Index, DataModel::Display>& result);
    // Removes the local copies of a manifest that failed to load (when a
    // download took place) and forgets its URL, so a later check fetches it
    // again.
    void DropFailedManifest(QHash<QString, ManifestData>& manifests, const ManifestData& data, bool removeFiles,
                            const QString& removalWarning);
    // A folder for a package manifest whose file name is taken in its
    // channel's folder by a package manifest of another URL.
    QString FreeFolderFor(const ManifestData& data);

    // Update download and start.
    void UpdateDownloadFinished(const Index& update, const ManifestData& archive, const QString& archiveFile,
                                const Core::DownloadManager::NetResponse& response);
    // Makes a new private folder of this run's own for the update to be
    // unpacked into; false (with its error logged) when none can be made.
    bool PrepareUpdateDirectory();
    // Deletes the folder the update was unpacked into (links unfollowed),
    // if this run made one; its logs are elsewhere and stay.
    void RemoveUpdateDirectory();
    // Unpacks the checked archive into the update folder and puts the
    // update's package manifest beside it; false (logged) on any failure.
    bool UnpackUpdate(const Index& update, const ManifestData& archive, const Core::Utils::CheckedPayload& checked);
    void FailUpdateDownload();
    // The bootstrapper executable and its command line.
    std::pair<QString, QStringList> GetUpdateArguments(const QList<QString>& arguments) const;
    // Runs the checked file (`executable` is its name for the log and the
    // program's first argument): waits for it in sync mode, else leaves it
    // running on its own. What is `handed` goes in a private file named by
    // "--update-handover": a detached bootstrapper that runs removes it
    // once read; this process removes it in every other case.
    ExecutionStatus RunBootstrapper(const Core::Utils::VerifiedProgram& program, const QString& executable,
                                    QStringList arguments, const Core::CommandLine::HandedOverOptions& handed,
                                    bool syncMode);

    Core::DownloadManager::IDownloadManager* downloadManager;
    Core::Utils::SingleInstance* singleInstance;
    QList<Core::DownloadManager::Job> downloadJobs;
    QPointer<Core::DownloadManager::ReplyJobsDownload> activeDownload;
    QPointer<Core::DownloadManager::ReplyRequestFile> updateDownload;
    // By default a bootstrapper slower than about half a kilobyte a second
    // is given up.
    qint64 updatePaceBytes = 16 * 1024;
    int updatePaceWindowMs = 30000;
    QHash<QString, ManifestData> channelManifests;
    QHash<Product*, std::pair<ManifestData, Core::VersionRange>> productChannels;
    QHash<QString, ManifestData> packageManifests;
    QHash<Product*, ManifestData> productPackages;
    QMap<Index, std::pair<Index, ManifestData>> productUpdates;
    QMap<Index, QString> updatePackageManifests;
    UnifiedObjectsPool<Product>* products = nullptr;
    QMetaObject::Connection channelFinishedConnection;
    QMetaObject::Connection packageFinishedConnection;
    QMetaObject::Connection updateFinishedConnection;
    QMetaObject::Connection updateProgressConnection;
    QMetaObject::Connection channelJobConnection;
    QMetaObject::Connection packageJobConnection;
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> checkInProgress{false};
    std::atomic<bool> updateLaunched{false};
    Index updatingProduct;
    QString updateDirectory;
    QList<Core::DownloadManager::Job> failedJobs;
    QList<Core::DownloadManager::Job> completedJobs;
    UpdateFolders folders;
    // Recorded manifests whose local copies this check has verified (or
    // queued for download).
    QSet<QString> confirmedChannels;
    QSet<QString> confirmedPackages;
    // What the signed lists give for each file a check fetches (by local
    // path), the files that arrived and were kept, those whose fetch
    // failed, and whether the server sent one this check could not use.
    struct Listed {
        QList<DataModel::CheckSum> checkSums;
        qint64 size = 0;
    };
    QHash<QString, Listed> listedFetches;
    QSet<QString> keptFetches;
    QSet<QString> failedFetches;
    bool fetchRefused = false;
    // A file of the running download found its server out of reach.
    bool serverNotReached = false;
};

} // namespace ZolvaInstaller::InstallClient
