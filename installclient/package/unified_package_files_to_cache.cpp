/*
 * Builds the list of files to copy from a package folder into a cache folder; nothing is copied
 * here. For one component node, the manifest and its signature go in first, then the payloads
 * marked for caching. Each entry pairs the place where the bytes lie now with a target worked out
 * from the file's place in the package, so a file fetched elsewhere still lands where the package
 * would have it.
 */
#include "installclient/package/unified_package_files_to_cache.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/signature_check.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/contained_path.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

bool AppendCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                     const QString& source, bool compareContent, bool required)
{
    return AppendCacheCopy(list, sourceFolder, targetFolder, source, source, compareContent, required);
}

bool AppendCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                     const QString& inPackage, const QString& source, bool compareContent, bool required)
{
    // With source folder '/pkg', target folder '/cache' and `inPackage` '/pkg/data/a.bin', the
    // relative path is 'data/a.bin' and the target '/cache/data/a.bin'. For '/other/a.bin' it is
    // '../other/a.bin', which climbs out of the target folder.
    const QString relative = sourceFolder.relativeFilePath(QFileInfo(inPackage).absoluteFilePath());
    const std::optional<QString> target = JoinInsideFolder(targetFolder.path(), relative);
    if (!target) {
        Log::LogWarning(QString("File '%1' lies outside the package and is not cached.").arg(inPackage));
        return false;
    }
    list.append({QFileInfo(source).absoluteFilePath(), *target, compareContent, required});
    return true;
}

bool AppendManifestCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                             const QString& inPackage, const QString& source,
                             const QList<DataModel::CheckSum>& checkSums, bool signatureRequired)
{
    // The manifest has to be appended first: the lines below reach it through list.last(), and its
    // signature entry must come directly after it.
    if (!AppendCacheCopy(list, sourceFolder, targetFolder, inPackage, source, true, true)) {
        return false;
    }
    list.last().manifest = true;
    list.last().checkSums = checkSums;
    // If this append is refused, list.last() is still the manifest, so the signature flag is set
    // only on success. The result stays true either way.
    if (AppendCacheCopy(list, sourceFolder, targetFolder, Core::Utils::Signature::GetFileName(inPackage),
                        Core::Utils::Signature::GetFileName(source), true, signatureRequired)) {
        list.last().signature = true;
    }
    return true;
}

void UnifiedPackageFilesToCache::operator()(ComponentNode* node) const
{
    const QString manifestPath = node->GetManifestFilePath();
    Log::LogInfo(QString("Search for payloads in '%1' for caching.").arg(manifestPath));
    try {
        const DataModel::UnifiedPackageManifest* manifest = node->GetOfflineManifest();
        // Thrown to reach the handler below, so that a null manifest and a load that throws a
        // CoreException end in the same warning.
        if (!manifest) {
            throw Core::CoreException("Cannot load manifest.");
        }
        const QString payloadFolder = node->GetManifestDir();
        // Its place in the package, wherever it was read from.
        const QString inPackage = QDir(payloadFolder).filePath(QFileInfo(manifestPath).fileName());
        AppendManifestCacheCopy(*list, sourceFolder, targetFolder, inPackage, manifestPath,
                                node->GetManifestCheckSums(), false);
        Log::LogInfo(QString("Package payloads location: '%1'.").arg(payloadFolder));
        for (const DataModel::Payload& payload : manifest->GetPayloads()) {
            if (!payload.GetCache()) {
                continue;
            }
            // Needed for a fetched payload too, as this path decides the target while `source`
            // only says where the bytes are.
            const std::optional<QString> path = JoinInsideFolder(payloadFolder, payload.GetFileName());
            // A "preDownload" payload the package lacked was fetched, checked,
            // into a folder of the run's own, its package's good copies taken
            // along: that is where it is kept from, never the package's file.
            const bool fetched = payload.GetPreDownload() && !node->preDownloadFolder.isEmpty();
            const std::optional<QString> source =
                fetched ? JoinInsideFolder(node->preDownloadFolder, payload.GetFileName()) : path;
            if (!path || !source) {
                Log::LogWarning(QString("Payload '%1' cannot be cached, because its name leaves its folder.")
                                    .arg(payload.GetFileName()));
            } else if (!QFileInfo(*source).isFile()) {
                Log::LogWarning(
                    QString("Payload '%1' cannot be cached, because the file does not exist.").arg(*source));
            } else {
                // Neither compared by content nor required, unlike the manifest; a refused append
                // is logged there and the loop goes on.
                AppendCacheCopy(*list, sourceFolder, targetFolder, *path, *source, false, false);
            }
        }
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(
            QString("Skip caching component '%1' due to exception: %2").arg(manifestPath, exception.GetReason()));
    }
}

} // namespace ZolvaInstaller::InstallClient
