#pragma once

#include "datamodel/payload/check_sum.h"
#include "downloadmanager/download_fwd.h"
#include "installclient/operations/i_operation.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {
struct NetResponse;
}

namespace ZolvaInstaller::InstallClient::Operations {

// Fetches the product's bootstrapper archive into the download location of a
// download-only run, checks it against its checksums, unpacks it there and
// deletes the archive. A failed transfer emits ConnectionError and no
// Finished: the run waits until it is resumed (Run again, with a new
// transfer) or stopped (Cancel). Nothing to undo: the unpacked bootstrapper
// stays.
class DownloadBootstrapperOperation : public IOperation {
    Q_OBJECT

public:
    // The archive's name in the download location while it is fetched.
    static constexpr const char* archiveName = "bootstrapper_archive";

    // The id is the URL. The download manager is not owned.
    DownloadBootstrapperOperation(const QString& url, const QString& downloadLocation,
                                  const QList<DataModel::CheckSum>& checkSums,
                                  Core::DownloadManager::IDownloadManager* downloadManager);
    ~DownloadBootstrapperOperation() override;

    // While a transfer runs or waits for the run's decision: stops it and
    // reports Cancel at once. Otherwise nothing happens.
    void Cancel() override;
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override;
    bool OnlyDownloads() const override { return true; }

protected:
    void Run() override;

private:
    void TransferFinished(const Core::DownloadManager::NetResponse& response);
    void VerifyAndUnpack(const QString& archivePath);
    void Finish(OperationCompletionStatus status);
    // Replaces the transfer handle; the old one goes later.
    void ReleaseReply();

    const QString url;
    const QString downloadLocation;
    const QList<DataModel::CheckSum> checkSums;
    Core::DownloadManager::IDownloadManager* const downloadManager;
    bool cancelled = false;
    // Between the start of a transfer and Finished.
    bool pending = false;
    // The handle of the last transfer, owned by the operation (the download
    // manager hands its handles to the caller).
    QPointer<Core::DownloadManager::ReplyJobsDownload> reply;
};

} // namespace ZolvaInstaller::InstallClient::Operations
