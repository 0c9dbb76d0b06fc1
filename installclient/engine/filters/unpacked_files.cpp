/*
 * Works out, before anything is unpacked, what sizes an archive component will write and how many
 * bytes of whole blocks they take. For a zip or tgz the sizes in the archive's headers all go
 * under the one installation folder. A cup needs two sources: its signed file list, extracted
 * first, says which files count and below which folder, and the headers supply their sizes, joined
 * by name. Folder texts are passed on as given, so resolving their variables is left to the
 * caller. BlocksTaken then rounds one such list of sizes for a given block size.
 */
#include "installclient/engine/filters/unpacked_files.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/core_constants.h"
#include "core/core_enums.h"
#include "core/core_exception.h"
#include "core/utils/saturating_add.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/file.h"
#include "datamodel/documents/file_list_manifest.h"
#include "manifestloader/manifest_loader.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <limits>
#include <memory>

namespace ZolvaInstaller::InstallClient {

namespace {

// The cup's file list, taken out of the archive into a private folder and
// loaded only when its signature holds.
std::unique_ptr<DataModel::FileListManifest> CupFileList(Core::Archive::IArchive& archive, const QString& archivePath)
{
    // The folder is removed with its contents when this function returns, on the throwing paths
    // too; only the loaded list outlives it.
    const QTemporaryDir scratch(QDir(QDir::tempPath()).filePath("zolva-sizes-XXXXXX"));
    if (!scratch.isValid()) {
        throw Core::CoreException(
            QString("Cannot create a private folder for the file list of '%1': %2").arg(archivePath, scratch.errorString()));
    }
    const QString listPath = QDir(scratch.path()).filePath(Core::fileListManifestFileName);
    // The signature file is extracted together with the list and named after the list's new path,
    // because the checked load below is handed nothing but that path.
    archive.ExtractFilesWithMapping({{Core::fileListManifestFileName, listPath},
                                     {Core::Utils::Signature::GetFileName(Core::fileListManifestFileName),
                                      Core::Utils::Signature::GetFileName(listPath)}},
                                    archivePath);
    // The extraction's failure is read from the archive's status; untested, it would surface only
    // as a load error on the missing list.
    if (archive.GetStatus() != Core::ReturnCode::Success) {
        throw Core::CoreException(
            QString("Cannot take the file list out of '%1': %2").arg(archivePath, archive.GetErrorMessage()));
    }
    return ManifestLoader::FromFileChecked<DataModel::FileListManifest>(listPath);
}

} // namespace

UnpackedFiles ReadUnpackedFiles(DataModel::ManifestType type, const QString& archivePath,
                                const QString& installationFolder, const std::function<bool()>& stop)
{
    const std::unique_ptr<Core::Archive::IArchive> archive =
        Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    UnpackedFiles unpacked;
    if (type == DataModel::ManifestType::zip || type == DataModel::ManifestType::tgz) {
        // Indexing creates the entry at once, so an archive without files still yields the
        // installation folder, with an empty list.
        QList<qint64>& sizes = unpacked.sizesByFolder[installationFolder];
        for (const Core::Archive::ArchiveFileSize& file : archive->GetFileSizes(archivePath, stop)) {
            sizes.append(file.size);
        }
        return unpacked;
    }
    if (type != DataModel::ManifestType::cup) {
        throw Core::CoreException(QString("'%1' is not an archive that a component unpacks").arg(archivePath));
    }
    const std::unique_ptr<DataModel::FileListManifest> list = CupFileList(*archive, archivePath);
    // CupFileList takes no `stop`, so the question is asked here before the headers are read. An
    // empty function must not be called, hence the first test.
    if (stop && stop()) {
        throw Core::CoreException(QString("The reading of '%1' is called off").arg(archivePath));
    }
    QHash<QString, qint64> sizeOf;
    for (const Core::Archive::ArchiveFileSize& file : archive->GetFileSizes(archivePath, stop)) {
        // Header names and listed names both go through QDir::path(), so that they compare in the
        // same form. If a name occurs twice in the archive, the later size replaces the earlier
        // one.
        sizeOf.insert(QDir(file.name).path(), file.size);
    }
    const QMap<QString, QString> mapping = list->GetFolderMapping();
    for (const DataModel::File& file : list->GetFiles()) {
        // The first part of a listed name selects its folder, as written.
        const QString entry = QDir(file.GetFileName()).path();
        // For the entry "bin/sub/a.dll" the key is "bin", and the file's size goes to the folder
        // mapped to "bin", while the lookup of the size uses the whole entry.
        const QString key = entry.section('/', 0, 0);
        const auto folder = mapping.constFind(key);
        const auto size = sizeOf.constFind(entry);
        // A listed file that the headers do not name is left out without an error, just like one
        // with an unmapped key.
        if (folder != mapping.cend() && size != sizeOf.cend()) {
            unpacked.sizesByFolder[folder.value()].append(size.value());
        }
    }
    return unpacked;
}

qint64 BlocksTaken(const QList<qint64>& sizes, qint64 blockSize)
{
    // A block size of zero or less is replaced by 4096, which also keeps the division below valid.
    const qint64 block = blockSize > 0 ? blockSize : 4096;
    qint64 total = 0;
    for (const qint64 size : sizes) {
        if (size <= 0) {
            continue;
        }
        // Rounds up without adding to `size`, which could overflow: with blocks of 4096, 5000
        // bytes give 1 + 1 = 2 blocks (8192 bytes), and 8192 bytes give exactly 2.
        const qint64 blocks = size / block + (size % block != 0);
        qint64 taken = 0;
        // Rounding up a size near the largest qint64 can pass the limit; the total could only
        // saturate from there, so the largest value is returned at once.
        if (__builtin_mul_overflow(blocks, block, &taken)) {
            return std::numeric_limits<qint64>::max();
        }
        total = Core::Utils::SaturatingAdd(total, taken);
    }
    return total;
}

} // namespace ZolvaInstaller::InstallClient
