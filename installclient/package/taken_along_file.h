#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Whether `path` is a file that matches one of `checkSums`.
bool IsPresentAndAccepted(const QString& path, const QList<DataModel::CheckSum>& checkSums);

// For a file fetched into a folder other than the package's own
// (IFileReceiver::FetchFolderFor): the package's file at `inPackage` is
// copied to `copy` when it passes and `copy` does not exist yet, so that
// only what the package lacks is fetched there.
void TakeAlong(const QString& inPackage, const QString& copy, const QList<DataModel::CheckSum>& checkSums);

} // namespace ZolvaInstaller::InstallClient
