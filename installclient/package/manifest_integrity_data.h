#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Where a manifest lies, where it and its detached signature can be fetched,
// and the checksums each must match.
struct ManifestIntegrityData {
    QString manifestPath;
    QString manifestUrl;
    QList<DataModel::CheckSum> manifestCheckSums;
    QString signatureUrl;
    QList<DataModel::CheckSum> signatureCheckSums;
};

}  // namespace ZolvaInstaller::InstallClient
