// The installer-cache copy of a package.
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/signature_check.h"
#include "core/utils/single_instance.h"
#include "installclient/operations/ended_run_debris.h"
#include "installclient/package/package.h"
#include "installclient/package/unified_package_files_to_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

// A fresh copy beside the target, renamed over it: the target is the old
// file or the new one, never a part.
void Replace(const CacheCopyEntry& entry)
{
    const QString fresh = entry.target + ".replacing";
    Core::IO::RemoveFile(fresh);
    Core::IO::CopyFileQ(entry.source, fresh, false);
    if (!Core::IO::MoveFileEntry(fresh, entry.target)) {
        Core::IO::RemoveFile(fresh);
        throw Core::IO::IOException(QString("Unable to replace '%1'.").arg(entry.target));
    }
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
    const auto appendWithSignature = [&](const QString& path, const QString& source, bool signatureRequired) {
        if (AppendCacheCopy(list, sourceFolder, targetFolder, path, source, true, true)) {
            AppendCacheCopy(list, sourceFolder, targetFolder, Core::Utils::Signature::GetFileName(path),
                            Core::Utils::Signature::GetFileName(source), true, signatureRequired);
        }
    };
    // The package manifest was loaded only with its signature verified.
    appendWithSignature(packageManifest->GetFilePath(), packageManifest->GetFilePath(), true);
    Log::LogInfo("Collect content manifests to copy.");
    for (const QString& path : GetLoadedContentManifests()) {
        appendWithSignature(path, GetContentManifestSource(path), false);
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
    qint64 written = 0;
    for (const CacheCopyEntry& entry : list) {
        if (!QFileInfo(entry.source).isFile() || TargetMatches(entry)) {
            continue;
        }
        if (QFileInfo::exists(entry.target)) {
            Log::LogWarning(QString("Cached file '%1' differs from its source and is replaced.").arg(entry.target));
            Replace(entry);
        } else {
            missing.append({entry.source, entry.target});
        }
        ++written;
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
