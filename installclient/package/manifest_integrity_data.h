#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Where a manifest lies, where it and its detached signature can be fetched,
// the checksums each must match and the sizes their signed list gives (0:
// none given): a fetch takes no more than that.
struct ManifestIntegrityData {
    QString manifestPath;
    QString manifestUrl;
    QList<DataModel::CheckSum> manifestCheckSums;
    QString signatureUrl;
    QList<DataModel::CheckSum> signatureCheckSums;
    qint64 manifestSize = 0;
    qint64 signatureSize = 0;
};

}  // namespace ZolvaInstaller::InstallClient
