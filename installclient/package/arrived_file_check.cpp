/*
 * Tests a finished download against its listed checksums and, on a mismatch, logs it, tells the
 * user and deletes the file, in that order.
 */
#include "installclient/package/arrived_file_check.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/url_text.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
namespace Download = Core::DownloadManager;

bool KeepArrivedFile(const QString& localPath, const QString& url, const QList<DataModel::CheckSum>& checkSums,
                     qint64 listedSize)
{
    if (checkSums.isEmpty() || Core::Utils::VerifyFileChecksum(localPath, checkSums)) {
        return true;
    }
    // Read before the removal, since both messages give the number of bytes that arrived.
    const qint64 arrived = QFileInfo(localPath).size();
    Log::LogError(QString("The file downloaded from '%1' to '%2' does not match its checksum (%3 bytes); it is not "
                          "kept.")
                      .arg(Download::UrlForLog(url), localPath)
                      .arg(arrived));
    Log::LogUserInterfaceError(
        Download::OtherBytesArrivedText(QFileInfo(localPath).fileName(), url, arrived, listedSize));
    // A removal that fails with a CoreException is only logged. The caller still gets false, so
    // false means the file must not be used, not that it is gone from the disk.
    try {
        Core::IO::RemoveFile(localPath);
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("The file '%1' that does not match its checksum cannot be removed: '%2'")
                          .arg(localPath, exception.GetReason()));
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
