/*
 * Turns a loaded content manifest into a plain record of paths, addresses, checksums and sizes,
 * and tells whether a record made earlier still fits its file. ContentRecordOf works out the
 * manifest's folder first, because the names of includes and of component manifests are joined to
 * it. One name that leaves the folder, or one entry without a component manifest, throws and gives
 * up the whole record. Whether a file has changed is judged from its metadata, without reading its
 * content.
 */
#include "installclient/package/content_manifest_records.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/contained_path.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ZolvaInstaller::InstallClient {

namespace {

// Turns the empty result of JoinInsideFolder into an exception, so that the callers need no check
// of their own and cannot store a refused name by mistake.
QString JoinedOrRefused(const QString& folder, const QString& fileName, const QString& objectId)
{
    if (std::optional<QString> path = JoinInsideFolder(folder, fileName)) {
        return *path;
    }
    throw Core::MalformedPackageException(
        QString("<LoadContent>: The file name '%1' of '%2' leaves its folder.").arg(fileName, objectId));
}

// The component manifest and signature payloads of an entry: a later match
// replaces an earlier one; the scan ends once both sizes are known.
ContentEntry EntryOf(const DataModel::UnifiedPackageManifest& package, const QString& folder)
{
    static const QString signatureName = Core::Utils::Signature::GetFileName(Core::manifestFileName);
    ContentEntry entry;
    entry.index = {package.GetId(), package.GetVersion(), package.GetLanguage()};
    entry.objectId = package.GetObjectId();
    for (const DataModel::Payload& payload : package.GetPayloads()) {
        const QString fileName = payload.GetFileName();
        // Only the end of the name is compared, so a manifest in a subfolder matches as well. A
        // name that fitted both tests would count as the manifest, since this one comes first.
        if (fileName.endsWith(Core::manifestFileName)) {
            entry.integrity.manifestPath = JoinedOrRefused(folder, fileName, entry.objectId);
            entry.integrity.manifestUrl = payload.GetUrl();
            entry.integrity.manifestCheckSums = payload.GetCheckSums();
            entry.sizes.manifestSize = quint64(payload.GetSize());
            entry.integrity.manifestSize = payload.GetSize();
        } else if (fileName.endsWith(signatureName)) {
            // Called only for its exception: the signature's path is not stored, but a name that
            // leaves the folder must still refuse the entry.
            JoinedOrRefused(folder, fileName, entry.objectId);
            entry.integrity.signatureUrl = payload.GetUrl();
            entry.integrity.signatureCheckSums = payload.GetCheckSums();
            entry.sizes.signatureSize = quint64(payload.GetSize());
            entry.integrity.signatureSize = payload.GetSize();
        }
        // A listed size of 0 counts as not yet known. With a manifest of 900 and a signature of
        // 256 the scan stops at the second of them; with a signature of 0 it runs on through the
        // remaining payloads, and a later match can still replace the values.
        if (!entry.integrity.manifestPath.isEmpty() && entry.sizes.manifestSize != 0 &&
            entry.sizes.signatureSize != 0) {
            break;
        }
    }
    if (entry.integrity.manifestPath.isEmpty()) {
        throw Core::InvalidOperationException(
            "<LoadContent>: Missing manifest.json in package payloads in content manifest.");
    }
    return entry;
}

bool SameCheckSums(const QList<DataModel::CheckSum>& a, const QList<DataModel::CheckSum>& b)
{
    // Given both ends, std::equal compares the lengths too, so a list that is only the beginning
    // of the other does not match. Order counts as well, and two empty lists are equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DataModel::CheckSum& x, const DataModel::CheckSum& y) {
                          return x.GetAlgorithm() == y.GetAlgorithm() && x.GetValue() == y.GetValue();
                      });
}

} // namespace

FileState FileState::Of(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        // A missing path or a folder gives the default size of -1, which keeps it apart from an
        // empty file with size 0.
        return {};
    }
    return {info.size(), info.lastModified(), info.metadataChangeTime()};
}

bool VerifiedContentRecord::StillMatches(const ContentInclude& include) const
{
    // The size is tested first because two missing files have equal states, both -1 with null
    // times, and would otherwise pass for an unchanged file.
    return file.size >= 0 && FileState::Of(include.path) == file && SameCheckSums(include.checkSums, checkSums);
}

QList<ContentInclude> ContentIncludesOf(const QList<std::shared_ptr<DataModel::ManifestReference>>& references,
                                        const QString& folder)
{
    QList<ContentInclude> includes;
    for (const std::shared_ptr<DataModel::ManifestReference>& reference : references) {
        if (reference->GetType() != DataModel::ManifestType::contentmanifest) {
            continue;
        }
        for (const DataModel::Payload& payload : reference->GetPayloads()) {
            includes.append({JoinedOrRefused(folder, payload.GetFileName(), reference->GetObjectId()),
                             payload.GetUrl(), payload.GetCheckSums(), quint64(payload.GetSize())});
        }
    }
    return includes;
}

ContentRecord ContentRecordOf(const DataModel::ContentManifest& manifest, const QString& path)
{
    ContentRecord record;
    record.path = QFileInfo(path).absoluteFilePath();
    // The function is not told where the bytes came from, so it assumes the file itself; whoever
    // read a fetched copy has to set the source afterwards. The record's own checksums stay empty
    // here for the same reason.
    record.source = record.path;
    // Links in the path are not resolved, so names are joined to the folder the manifest was named
    // in, not to the one a link points to.
    record.folder = QFileInfo(path).absolutePath();
    record.objectId = manifest.GetObjectId();
    record.includes = ContentIncludesOf(manifest.GetIncludes(), record.folder);
    const QList<std::shared_ptr<DataModel::UnifiedPackageManifest>> packages = manifest.GetPackages();
    record.entries.reserve(packages.size());
    for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& package : packages) {
        record.entries.append(EntryOf(*package, record.folder));
    }
    return record;
}

QString FileIdentity(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. A missing "/a/../b/x" then
    // becomes "/b/x", but links on the way stay unresolved, so the identity can change once the
    // file is there.
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

} // namespace ZolvaInstaller::InstallClient
