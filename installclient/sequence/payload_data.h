#pragma once

#include "core/checksum_algorithm.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// One file to collect: where it must end up, where a local copy may lie,
// where it can be downloaded from, and what it must hash to.
struct PayloadData {
    // Empty for a file that can only come from a local copy.
    QString url;
    // May be empty.
    QString localSource;
    // Where a local copy was looked for (beside the manifest that lists the
    // file), also when none was there; for telling where a missing file was
    // looked for. Empty when no local copy can be.
    QString localCandidate;
    QString destination;
    // Hex text, compared in any letter case; empty when no checksum is known.
    QString checksum;
    Core::ChecksumAlgorithm algorithm = Core::ChecksumAlgorithm::Sha256;
    // The size the manifest lists (0 or less: none); a download may bring
    // no more than that.
    qint64 size = 0;
    // Not from the manifest: the SHA-256 of a downloaded file computed as it
    // arrived, when the download manager could; empty otherwise.
    QByteArray downloadedSha256;

    friend bool operator==(const PayloadData&, const PayloadData&) = default;
};

// The user-interface error for a payload found nowhere: neither as its local
// copy (beside the manifest that lists it) nor in the download cache. A
// missing file is said to be missing, not to have a wrong checksum.
QString MissingPayloadError(const PayloadData& payload);
// Whether a recorded user-interface error is one of MissingPayloadError.
bool IsMissingPayloadError(const QString& error);
// The user-interface error for a verified local copy whose copy into the
// download cache could not be written (a full volume, say): no checksum is
// to blame, nor the package.
QString CopyFailedError(const PayloadData& payload, const QString& reason);
// Whether a recorded user-interface error is one of CopyFailedError.
bool IsCopyFailedError(const QString& error);

// Registers "PayloadData" for queued signals and calls by name.
void RegisterPayloadDataMetaType();

} // namespace ZolvaInstaller::InstallClient

Q_DECLARE_METATYPE(ZolvaInstaller::InstallClient::PayloadData)
