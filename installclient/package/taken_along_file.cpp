/*
 * Reuses a package's own file in another folder, but only once it is found to be a file with an
 * accepted checksum.
 */
#include "installclient/package/taken_along_file.h"

#include "core/log/log.h"
#include "core/utils/checksum_verification.h"

#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

bool IsPresentAndAccepted(const QString& path, const QList<DataModel::CheckSum>& checkSums)
{
    return QFileInfo(path).isFile() && Core::Utils::VerifyFileChecksum(path, checkSums);
}

void TakeAlong(const QString& inPackage, const QString& copy, const QList<DataModel::CheckSum>& checkSums)
{
    // An existing copy is kept without being checked, and a copy that fails leaves no log line.
    if (!QFileInfo::exists(copy) && IsPresentAndAccepted(inPackage, checkSums) && QFile::copy(inPackage, copy)) {
        Core::Log::LogInfo(QString("'%1' is taken along to '%2'.").arg(inPackage, copy));
    }
}

} // namespace ZolvaInstaller::InstallClient
