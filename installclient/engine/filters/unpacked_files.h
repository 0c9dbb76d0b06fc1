#pragma once

#include "datamodel/datamodel_enums.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace ZolvaInstaller::InstallClient {

// What an archive component puts on disk, as far as its archive tells it
// before anything is unpacked: the sizes of the files it writes, by the
// folder text (it may hold variables) they are written below. A zip or tgz
// archive unpacks every regular file into the installation folder; a cup
// writes the files its signed file list names into the folders of its folder
// mapping (files below a key the mapping does not hold are left out, as the
// back end refuses them).
struct UnpackedFiles {
    QMap<QString, QList<qint64>> sizesByFolder;
};

// Reads the archive's headers (a cup's file list too). Throws
// Core::CoreException for an archive that cannot be read, a cup without a
// file list signed by a trusted signer, and a type that is not an archive,
// and once `stop` answers true (asked at each step of the reading).
UnpackedFiles ReadUnpackedFiles(DataModel::ManifestType type, const QString& archivePath,
                                const QString& installationFolder, const std::function<bool()>& stop = {});

// The least room the files take on a volume with this block size: each file
// that holds data takes whole blocks. An empty file takes none (its inode
// holds it), nor does a folder, which some file systems keep without blocks.
// Saturates at the largest size.
qint64 BlocksTaken(const QList<qint64>& sizes, qint64 blockSize);

} // namespace ZolvaInstaller::InstallClient
