#pragma once

#include "installclient/package/i_file_receiver.h"
#include "installclient/update/update_folders.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
struct NetResponse;
}  // namespace ZolvaInstaller::Core::DownloadManager

namespace ZolvaInstaller::InstallClient {

// The file receiver on the installer's download manager. Local paths must be
// absolute; an empty or relative one is refused before anything is fetched.
class FileReceiver : public IFileReceiver {
    Q_OBJECT
public:
    // `downloadManager` is not owned and must outlive the receiver.
    explicit FileReceiver(Core::DownloadManager::IDownloadManager* downloadManager);

    bool ReceiveFile(const QString& localPath, const QString& url, const QList<DataModel::CheckSum>& checkSums,
                     qint64 listedSize) override;
    bool ReceiveFiles(const std::list<FileReceiveInfo>& files) override;
    // The folders of its own lie beside the main log (UpdateFolders).
    QString FetchFolderFor(const QString& folder) override;

private:
    // Tells the end of the downloads of `urls`.
    bool ProcessResponse(const Core::DownloadManager::NetResponse& response, const QStringList& urls);

    Core::DownloadManager::IDownloadManager* downloadManager;
    // FetchFolderFor's: the folders, and its answer by cleaned absolute
    // folder; manifests load on more than one thread.
    QMutex fetchFoldersMutex;
    UpdateFolders ownFolders;
    QHash<QString, QString> fetchFolders;
};

}  // namespace ZolvaInstaller::InstallClient
