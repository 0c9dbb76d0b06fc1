// The installer-cache copy of a package.
#include "core/core_exception.h"
#include "core/io/durable_writes.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "core/utils/single_instance.h"
#include "installclient/operations/ended_run_debris.h"
#include "installclient/package/package.h"
#include "installclient/package/unified_package_files_to_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TargetMatches(const CacheCopyEntry& entry)
{
    const QFileInfo source(entry.source);
    const QFileInfo target(entry.target);
    if (!target.isFile() || target.size() != source.size()) {
        return false;
    }
    return !entry.compareContent || Content(entry.source) == Content(entry.target);
}

QString FreshPath(const CacheCopyEntry& entry)
{
    return entry.target + ".replacing";
}

// A copy of the entry's source beside its target, synced before it returns.
QString FreshCopy(const CacheCopyEntry& entry)
{
    const QString fresh = FreshPath(entry);
    Core::IO::RemoveFile(fresh);
    Core::IO::CopyFileQ(entry.source, fresh, false);
    return fresh;
}

void Name(const QString& fresh, const CacheCopyEntry& entry)
{
    if (!Core::IO::MoveFileEntry(fresh, entry.target)) {
        Core::IO::RemoveFile(fresh);
        throw Core::IO::IOException(QString("Unable to replace '%1'.").arg(entry.target));
    }
}

// A fresh copy beside the target, renamed over it: the target is the old
// file or the new one, never a part.
void Replace(const CacheCopyEntry& entry)
{
    Name(FreshCopy(entry), entry);
}

// A manifest and its signature file (null: none) that replace their
// targets.
struct CheckedPair {
    const CacheCopyEntry* manifest;
    const CacheCopyEntry* signature;
};

// Copies each pair's files beside their targets, then syncs all of them
// together: one wait for the disk instead of one for each file and folder.
// A kill before the sync leaves only ".replacing" copies, which the next run
// removes (RemoveLeftPartialCopies); no target is named before its copy is
// on the disk.
void CopyFresh(const QList<CheckedPair>& pairs)
{
    Core::IO::DurableWrites batch;
    for (const CheckedPair& pair : pairs) {
        for (const CacheCopyEntry* entry : {pair.manifest, pair.signature}) {
            if (entry) {
                Core::IO::RemoveFile(FreshPath(*entry));
                Core::IO::CopyFileQ(entry->source, FreshPath(*entry), false, batch);
            }
        }
    }
    if (!batch.Commit()) {
        throw Core::IO::IOException("The copies of the package's manifests cannot be written to the disk.");
    }
}

void RemoveFresh(const QList<CheckedPair>& pairs, qsizetype from)
{
    for (qsizetype at = from; at < pairs.size(); ++at) {
        for (const CacheCopyEntry* entry : {pairs.at(at).manifest, pairs.at(at).signature}) {
            if (entry) {
                Core::IO::RemoveFile(FreshPath(*entry));
            }
        }
    }
}

// Each manifest and its signature file copied beside their targets, both
// named only once the copies pass the manifest's checks (a target that
// already holds its source's bytes stays as it is). The number of targets
// written.
qint64 ReplaceChecked(const QList<CheckedPair>& pairs)
{
    if (pairs.isEmpty()) {
        return 0;
    }
    try {
        CopyFresh(pairs);
    } catch (...) {
        RemoveFresh(pairs, 0);
        throw;
    }
    qint64 written = 0;
    for (qsizetype at = 0; at < pairs.size(); ++at) {
        const CacheCopyEntry& manifest = *pairs.at(at).manifest;
        const CacheCopyEntry* signature = pairs.at(at).signature;
        const QString fresh = FreshPath(manifest);
        const QString freshSignature = signature ? FreshPath(*signature) : QString();
        const bool passes =
            (manifest.checkSums.isEmpty() || Core::Utils::VerifyFileChecksum(fresh, manifest.checkSums)) &&
            (!signature || Core::Utils::Signature::Verify(fresh, freshSignature));
        if (!passes) {
            RemoveFresh(pairs, at);
            throw Core::DataIntegrityViolationException(
                QString("The package's file '%1' is no longer the one the installation checked: it was changed "
                        "while the installation ran, and nothing of the package is kept.")
                    .arg(manifest.source));
        }
        // The signature first: a manifest never stands beside an older one's.
        for (const auto& [copy, entry] : {std::pair{freshSignature, signature}, std::pair{fresh, &manifest}}) {
            if (!entry) {
                continue;
            }
            if (TargetMatches(*entry)) {
                Core::IO::RemoveFile(copy);
            } else {
                Name(copy, *entry);
                ++written;
            }
        }
    }
    return written;
}

// What copies of these targets cut short by a kill left beside them (a
// "<name>.<uuid>.part" of a copy, a "<name>.replacing" of a replacement):
// the folders are the installer cache's, so whatever partial file lies there
// is a copy's. Only a process that holds the installer's lock removes them,
// as no other run of the user is then copying.
void RemoveLeftPartialCopies(const QList<CacheCopyEntry>& list)
{
    if (!Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        return;
    }
    QSet<QString> folders;
    for (const CacheCopyEntry& entry : list) {
        folders.insert(QFileInfo(entry.target).absolutePath());
        const QFileInfo replacing(entry.target + ".replacing");
        if (replacing.isFile() && !replacing.isSymLink() && QFile::remove(replacing.filePath())) {
            Log::LogInfo(QString("Removed '%1', left by a copy that was cut short.").arg(replacing.filePath()));
        }
    }
    for (const QString& folder : std::as_const(folders)) {
        Operations::RemoveLeftPartialFiles(folder, {});
    }
}

} // namespace

qint64 Package::CopyDataModelAndCount(const QString& target) const
{
    const QDir sourceFolder(GetLocation());
    if (!Core::IO::CreateProtectedDirectory(target, false) || Core::IO::IsPathMaliciousRecursive(target)) {
        throw Core::IO::IOException(QString("Unable to create directory '%1'.").arg(target));
    }
    const QDir targetFolder(QDir(target).canonicalPath());
    QList<CacheCopyEntry> list;
    // The package manifest was loaded only with its signature verified.
    AppendManifestCacheCopy(list, sourceFolder, targetFolder, packageManifest->GetFilePath(),
                            packageManifest->GetFilePath(), {}, true);
    Log::LogInfo("Collect content manifests to copy.");
    for (const QString& path : GetLoadedContentManifests()) {
        AppendManifestCacheCopy(list, sourceFolder, targetFolder, path, GetContentManifestSource(path),
                                GetContentManifestCheckSums(path), false);
    }
    nodePool->Traverse(UnifiedPackageFilesToCache{&list, sourceFolder, targetFolder});
    // The manifests this package was read from must all be there before
    // anything is written: a copy without one of them could no longer
    // modify, repair or remove the product.
    for (const CacheCopyEntry& entry : list) {
        if (entry.required && !QFileInfo(entry.source).isFile()) {
            throw Core::IO::IOException(
                QString("Cannot cache the package: its file '%1' is missing.").arg(entry.source));
        }
    }

    RemoveLeftPartialCopies(list);

    QList<Core::IO::FileCopyData> missing;
    QList<CheckedPair> manifests;
    QList<const CacheCopyEntry*> differing;
    qint64 written = 0;
    for (qsizetype at = 0; at < list.size(); ++at) {
        const CacheCopyEntry& entry = list.at(at);
        if (!QFileInfo(entry.source).isFile()) {
            continue;
        }
        if (entry.manifest) {
            // With the signature file that follows it, when there is one.
            const bool signed_ =
                at + 1 < list.size() && list.at(at + 1).signature && QFileInfo(list.at(at + 1).source).isFile();
            const CacheCopyEntry* signature = signed_ ? &list.at(at + 1) : nullptr;
            if (!TargetMatches(entry) || (signature && !TargetMatches(*signature))) {
                manifests.append(CheckedPair{&entry, signature});
            }
            at += signed_ ? 1 : 0;
            continue;
        }
        if (TargetMatches(entry)) {
            continue;
        }
        if (QFileInfo::exists(entry.target)) {
            differing.append(&entry);
        } else {
            missing.append({entry.source, entry.target});
        }
        ++written;
    }
    // The manifests first, all checked before any other file is written.
    written += ReplaceChecked(manifests);
    for (const CacheCopyEntry* entry : std::as_const(differing)) {
        Log::LogWarning(QString("Cached file '%1' differs from its source and is replaced.").arg(entry->target));
        Replace(*entry);
    }
    Core::IO::CopyFiles(missing, true, true);
    return written;
}

void Package::CacheTo(const QString& root)
{
    Log::LogInfo(QString("Creating package cache in '%1'.").arg(root));
    QString reason;
    try {
        CopyDataModel(Core::IO::JoinPath(root, GetObjectId()));
        return;
    } catch (const Core::DataIntegrityViolationException& exception) {
        // Not the disk's fault: the user is told what changed.
        Log::LogError(QString("Package cache failed: %1").arg(exception.GetReason()));
        Log::LogUserInterfaceError(exception.GetReason());
        throw Core::CoreException(exception.GetReason());
    } catch (const Core::CoreException& exception) {
        reason = exception.GetReason();
    } catch (const std::exception& exception) {
        reason = QString::fromLocal8Bit(exception.what());
    }
    Log::LogError(QString("Package cache failed: %1").arg(reason));
    const QString text =
        "Failed to create package cache.\nCheck free disk space and permissions on installer cache directory.";
    Log::LogUserInterfaceError(text);
    throw Core::CoreException(text);
}

} // namespace ZolvaInstaller::InstallClient
