#pragma once

#include "datamodel/payload/check_sum.h"
#include "downloadmanager/net_response.h"

#include <QList>
#include <QObject>
#include <QString>

#include <list>

namespace ZolvaInstaller::InstallClient {

// One file that must be present locally with an accepted checksum, and the
// size its signed list gives (0: none given).
struct FileReceiveInfo {
    QString localPath;
    QString url;
    QList<DataModel::CheckSum> checkSums;
    qint64 size = 0;
};

// Makes sure that files the installer needs (manifests, signature files) are
// present with an accepted checksum, downloading those that are missing or
// damaged. A downloaded file with listed checksums is checked as it arrives:
// one that does not match is removed and the download fails, the user told
// the address it came from (whoever loads a file still checks its checksum
// or signature). A file whose size is listed is fetched with the bounds of
// that size (TransferBounds::ForExpectedSize): a server that sends more is
// cut off, and nothing of it is kept.
class IFileReceiver : public QObject {
    Q_OBJECT
public:
    ~IFileReceiver() override = default;

    // True when the file is present with an accepted checksum or has just
    // been downloaded with one. Blocks until the download has ended.
    virtual bool ReceiveFile(const QString& localPath, const QString& url,
                             const QList<DataModel::CheckSum>& checkSums, qint64 listedSize) = 0;
    // True when nothing had to be downloaded or the whole download of the
    // missing and damaged files succeeded; one download for all of them.
    virtual bool ReceiveFiles(const std::list<FileReceiveInfo>& files) = 0;
    // The folder that files which belong in `folder` (a package's, which
    // may not exist) are fetched into: `folder` itself when nobody but the
    // effective user and root can change it or a folder on the way to it;
    // otherwise a folder of the receiver's own that only the effective user
    // can write, the same one for every file of `folder`, deleted with the
    // receiver. What is fetched for another user's package is then neither
    // left in that user's folder nor written over a file of theirs. Empty
    // when no such folder can be had.
    virtual QString FetchFolderFor(const QString& folder) = 0;

signals:
    // Each file that has to be downloaded, before its download, and its end.
    void DownloadStarted(QString url);
    void Downloaded(QString url);
    void DownloadError(QString url, ZolvaInstaller::Core::DownloadManager::ResponseCode responseCode);
};

}  // namespace ZolvaInstaller::InstallClient
