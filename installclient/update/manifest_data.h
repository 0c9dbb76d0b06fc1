#pragma once

#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {
class Payload;
}

namespace ZolvaInstaller::InstallClient {

// One remote manifest file and its detached signature as a manifest
// reference lists them, with the local folder that holds (or will hold)
// both files.
struct ManifestData {
    QString url;
    QString fileName;
    QList<DataModel::CheckSum> checkSums;
    QString signatureUrl;
    QString signatureFileName;
    QList<DataModel::CheckSum> signatureCheckSums;
    QString path;
    // The sizes the reference lists for the manifest file and for its
    // signature; 0 when none.
    qint64 size = 0;
    qint64 signatureSize = 0;

    // Fills the fields from a reference's payloads, in payload order, later
    // matches replacing earlier ones: a name ending in ".json" gives the
    // manifest, one ending in ".json.sig" the signature; others are ignored.
    static ManifestData FromPayloads(const QList<DataModel::Payload>& payloads, const QString& path);

    // The local manifest and signature files. Empty when the name is empty,
    // absolute or leaves `path` (such a reference is never fetched or read).
    QString ManifestFile() const;
    QString SignatureFile() const;

    // A URL and a file name that stays inside `path`.
    bool IsUsable() const;
};

} // namespace ZolvaInstaller::InstallClient
