#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Whether a file that has just been downloaded to `localPath` from `url` is
// kept: it is when its signed list gives no checksum or when it matches the
// checksums listed. Other bytes from the server are removed at once, and the
// user reads which file came from where, how many bytes arrived and how many
// are listed (`listedSize`, 0: none).
bool KeepArrivedFile(const QString& localPath, const QString& url, const QList<DataModel::CheckSum>& checkSums,
                     qint64 listedSize);

} // namespace ZolvaInstaller::InstallClient
