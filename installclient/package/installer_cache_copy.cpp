/*
 * Deletes a package's folder from the installer cache so that a removal cut short can be finished
 * later. RemoveInstallerCacheCopy renames the folder to a name ending in ".removing" and then
 * deletes it; CopiesBeingRemoved lists the folders still under such names, and FinishCopyRemoval
 * deletes one of them. The suffix is all that links the two runs, so changing it would leave
 * copies marked with the old one unrecognised.
 */
#include "installclient/package/installer_cache_copy.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/file_remover.h"
#include "datamodel/manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

const QString beingRemovedSuffix = QStringLiteral(".removing");

// Whether the path names a folder of this user's own, not a link.
bool IsOwnRealFolder(const QString& path)
{
    // lstat reports a link as a link, so a link to a folder fails S_ISDIR here. An entry that
    // cannot be examined counts as not this user's.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

bool EntryExists(const QString& path)
{
    // A link whose target is gone still counts as existing, which a test that follows links would
    // miss.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Deletes a whole tree (a link itself, never what it names); whether it is
// gone.
bool DeleteTree(const QString& path)
{
    Core::Utils::FileRemover remover(path, {}, true);
    remover.Execute();
    // The answer comes from looking at the path again, so whatever the remover left in place
    // counts as a failure.
    return !EntryExists(path);
}

} // namespace

QString InstallerCacheCopyFolder(const QString& root, const QString& objectId, const QString& refusal)
{
    // The id must be a single path component: "app" gives "<root>/app", while "", ".", ".." and
    // "a/b" are refused, since the deletion would otherwise hit the root itself, its parent or a
    // folder deeper down.
    const bool plainName = !objectId.isEmpty() && !objectId.contains('/') && !objectId.contains('\\') &&
                           objectId != "." && objectId != "..";
    if (root.isEmpty() || QDir::isRelativePath(root) || !plainName) {
        Log::LogWarning(QString("%1: the location '%2' is not an absolute folder with the package's folder directly "
                                "below it.")
                            .arg(refusal.arg(objectId), root));
        return QString();
    }
    return QFileInfo(Core::IO::JoinPath(root, objectId)).absoluteFilePath();
}

void RemoveInstallerCacheCopy(const QString& root, const QString& objectId, const QString& productObjectId)
{
    try {
        const QString folder = InstallerCacheCopyFolder(root, objectId, "The installer cache of '%1' is not removed");
        if (folder.isEmpty()) {
            return;
        }
        Log::LogInfo(QString("Removing cache dir: '%1'.").arg(folder));
        QString deleted = folder;
        // An object id "p" gives "p.removing". An empty result, from a missing or unusable product
        // id, means no rename, and the copy is deleted under its own name.
        const QString beingRemoved =
            productObjectId.isEmpty()
                ? QString()
                : InstallerCacheCopyFolder(root, productObjectId + beingRemovedSuffix,
                                           "The installer cache of '%1' is removed where it is");
        // CopiesBeingRemoved applies the same ownership test, so anything else given the marked
        // name would be passed over by a later run.
        if (!beingRemoved.isEmpty() && IsOwnRealFolder(folder)) {
            // Left by an earlier removal of the same package that was cut
            // short; the package was installed again since.
            if (EntryExists(beingRemoved) && !DeleteTree(beingRemoved)) {
                Log::LogWarning(QString("'%1', left by an earlier removal, cannot be removed.").arg(beingRemoved));
            }
            // rename() fails on a target folder that still has contents, which is why the leftover
            // is deleted first. If it could not be, the failed rename leads to deletion in place.
            if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(beingRemoved).constData()) == 0) {
                deleted = beingRemoved;
            } else {
                Log::LogWarning(QString("The installer cache '%1' cannot be renamed for its removal (%2); it is "
                                        "removed where it is.")
                                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
            }
        }
        Core::Utils::FileRemover remover(deleted, {}, true);
        remover.Execute();
    } catch (const Core::CoreException& exception) {
        // If the rename was done before the exception, what is left keeps its marked name and can
        // still be found by CopiesBeingRemoved.
        Log::LogWarning(
            QString("Exception occured during removal of installer cache: '%1'").arg(exception.GetReason()));
    }
}

bool IsCopyBeingRemoved(const QString& fileName)
{
    // The size test turns away an entry named just ".removing", whose object id would be empty.
    return fileName.endsWith(beingRemovedSuffix) && fileName.size() > beingRemovedSuffix.size();
}

QList<CopyBeingRemoved> CopiesBeingRemoved(const QString& root)
{
    QList<CopyBeingRemoved> found;
    if (root.isEmpty() || QDir::isRelativePath(root)) {
        return found;
    }
    // QDir::Dirs also lists links to folders, so each entry is tested again below. Hidden brings
    // in names that begin with a dot.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!IsCopyBeingRemoved(entry.fileName())) {
            continue;
        }
        const QString objectId = entry.fileName().chopped(beingRemovedSuffix.size());
        QString id;
        QString version;
        QString language;
        // The split serves only as a test and its three parts are dropped: a folder that ends in
        // the suffix but does not carry an object id is left alone.
        if (!IsOwnRealFolder(entry.absoluteFilePath()) ||
            !DataModel::Manifest::SplitObjectId(objectId, id, version, language)) {
            continue;
        }
        found.append({entry.absoluteFilePath(), objectId});
    }
    return found;
}

bool FinishCopyRemoval(const CopyBeingRemoved& copy)
{
    try {
        Log::LogInfo(QString("Removing the rest of the cache dir '%1'.").arg(copy.folder));
        // A tree that is still there and an exception both fall through to the closing warning and
        // false.
        if (DeleteTree(copy.folder)) {
            return true;
        }
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("Exception occured during removal of '%1': %2").arg(copy.folder, exception.GetReason()));
    }
    Log::LogWarning(QString("The rest of the installer cache '%1' cannot be removed.").arg(copy.folder));
    return false;
}

} // namespace ZolvaInstaller::InstallClient
