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
    QString destination;
    // Hex text, compared in any letter case; empty when no checksum is known.
    QString checksum;
    Core::ChecksumAlgorithm algorithm = Core::ChecksumAlgorithm::Sha256;
    // Not from the manifest: the SHA-256 of a downloaded file computed as it
    // arrived, when the download manager could; empty otherwise.
    QByteArray downloadedSha256;

    friend bool operator==(const PayloadData&, const PayloadData&) = default;
};

// Registers "PayloadData" for queued signals and calls by name.
void RegisterPayloadDataMetaType();

} // namespace ZolvaInstaller::InstallClient

Q_DECLARE_METATYPE(ZolvaInstaller::InstallClient::PayloadData)
