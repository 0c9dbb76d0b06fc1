#include "installer/self_removal.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/file_remover.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/file_list_manifest.h"
#include "installclient/package/contained_path.h"
#include "installclient/package/removal_refusal.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/standard_location_searcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The owner of `path` itself (not what a link leads to) when this process
// runs as root and the path is another user's; nothing otherwise.
std::optional<uint> OtherOwnerUnderRoot(const QString& path)
{
    struct stat status {};
    if (::geteuid() != 0 || ::lstat(QFile::encodeName(path).constData(), &status) != 0 || status.st_uid == 0) {
        return std::nullopt;
    }
    return uint(status.st_uid);
}

const QString installerLocationName = QStringLiteral("installerLocation");
const QString stowkeeperLocationName = QStringLiteral("stowkeeperLocation");
const QString workingDirectoryName = QStringLiteral("workingDirectory");

// The path of `entry` (relative to `root`, or absolute) when it lies inside
// `root` and is reached through real folders only; a link along the way could
// lead anywhere.
std::optional<QString> InsideWithoutLinks(const QString& root, const QString& entry)
{
    QString absolute;
    if (QDir::isAbsolutePath(entry)) {
        absolute = QDir::cleanPath(entry);
        if (!absolute.startsWith(root + "/")) {
            return std::nullopt;
        }
    } else {
        const std::optional<QString> joined = JoinInsideFolder(root, entry);
        if (!joined) {
            return std::nullopt;
        }
        absolute = QDir::cleanPath(*joined);
    }
    const QStringList parts = absolute.mid(root.size() + 1).split('/');
    QString current = root;
    for (qsizetype index = 0; index + 1 < parts.size(); ++index) {
        current += "/" + parts.at(index);
        if (QFileInfo(current).isSymLink()) {
            return std::nullopt;
        }
    }
    return absolute;
}

} // namespace

const QStringList& SelfRemovalLocationNames()
{
    static const QStringList names{"applicationCacheLocation",
                                   "installerCacheLocation",
                                   installerLocationName,
                                   "instancesLocation",
                                   "stowkeeperDataBaseLocation",
                                   stowkeeperLocationName,
                                   "stowkeeperSharedManifestLocation",
                                   workingDirectoryName};
    return names;
}

SelfRemoval::SelfRemoval(MetaVariables::MetaVariablesManager& variables, QString ownFolder)
    : variables(variables), ownFolder(QDir::cleanPath(ownFolder))
{
    SetRetries(retryRounds, std::chrono::seconds(5));
    for (const QString& home : {MetaVariables::GetEffectiveUserHomeDir(), QDir::homePath()}) {
        if (!home.isEmpty() && !homes.contains(home)) {
            homes << home;
        }
    }
    // The user's own folders stay even when nothing is left in them.
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::TempLocation, QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation,
          QStandardPaths::GenericConfigLocation, QStandardPaths::RuntimeLocation,
          QStandardPaths::PublicShareLocation, QStandardPaths::TemplatesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty()) {
            userFolders << QDir::cleanPath(folder);
        }
    }
}

void SelfRemoval::SetRetries(int rounds, std::chrono::milliseconds pause)
{
    retryRounds = rounds;
    SetRetryWait([pause] { QThread::msleep(static_cast<unsigned long>(pause.count())); });
}

void SelfRemoval::SetRetryWait(std::function<void()> wait)
{
    retryWait = std::move(wait);
}

QString SelfRemoval::Refusal(const QString& name, const QString& path) const
{
    if (!SelfRemovalLocationNames().contains(name)) {
        return QStringLiteral("'%1' is not a location of the installer").arg(name);
    }
    return Protection(path);
}

QString SelfRemoval::Protection(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    if (userFolders.contains(cleaned) || userFolders.contains(QFileInfo(path).canonicalFilePath())) {
        return QStringLiteral("the path is one of the user's own folders");
    }
    if (ownFolder.startsWith(cleaned + "/")) {
        return QStringLiteral("the path holds the installer's folder");
    }
    // With administrator rights, what another user owns is that user's: an
    // installer copied into a user's folder and started from there by root,
    // or a cache folder of the user's, is not root's to take.
    if (const std::optional<uint> owner = OtherOwnerUnderRoot(cleaned)) {
        return QStringLiteral("the path belongs to another user (uid %1)").arg(*owner);
    }
    for (const QString& home : homes) {
        if (const QString refusal = LocationRemovalRefusal(path, home); !refusal.isEmpty()) {
            return refusal;
        }
    }
    return LocationRemovalRefusal(path, QString());
}

QStringList SelfRemoval::GenerateFileList(const QString& fileListPath)
{
    const std::unique_ptr<DataModel::FileListManifest> manifest =
        ManifestLoader::FromFileChecked<DataModel::FileListManifest>(fileListPath);
    const QMap<QString, QString> mapping = manifest->GetFolderMapping();
    QStringList files;
    for (const DataModel::File& file : manifest->GetFiles()) {
        QString name = file.GetFileName();
        for (auto folder = mapping.cbegin(); folder != mapping.cend(); ++folder) {
            if (name.contains(folder.key())) {
                name.replace(folder.key(), folder.value());
            }
        }
        bool resolved = true;
        name = variables.ResolveAllNames(name, resolved);
        if (!resolved) {
            throw Core::CoreException(QString("The file list entry '%1' cannot be resolved.").arg(file.GetFileName()));
        }
        files << name;
    }
    // The list and its signature go last, wherever the list names them: a
    // removal stopped half-way leaves them, and with them what tells the
    // next removal which of the folder's files are the program's.
    const QString listName = Core::fileListManifestFileName;
    const QString signatureName = Core::Utils::Signature::GetFileName(listName);
    files.removeAll(listName);
    files.removeAll(signatureName);
    files << listName << signatureName;
    return files;
}

bool SelfRemoval::Remove(const QString& name, const QString& path)
{
    if (const QString refusal = Refusal(name, path); !refusal.isEmpty()) {
        Log::LogError(
            QString("<InstallExecutorSelfRemove> Refusing to remove '%1': '%2': %3.").arg(name, path, refusal));
        return false;
    }
    const QString root = QDir::cleanPath(path);
    const QFileInfo info(root);
    const bool programFolder =
        name == installerLocationName || name == stowkeeperLocationName || name == workingDirectoryName;
    if (!info.exists() && !info.isSymLink()) {
        Log::LogInfo(QString("<InstallExecutorSelfRemove> Path '%1' does not exist, nothing to remove.").arg(root));
        // A removal cut short may have taken it and left the folders above
        // it that it emptied.
        if (!programFolder) {
            RemoveEmptyParents(root);
        }
        return true;
    }
    QStringList entries;
    bool refusedEntries = false;
    if (!info.isDir() || info.isSymLink()) {
        Log::LogInfo(QString("<InstallExecutorSelfRemove> Path '%1' is file, there is no need to generate file list.")
                         .arg(root));
    } else {
        QStringList listed;
        try {
            listed = GenerateFileList(Core::IO::JoinPath(root, Core::fileListManifestFileName));
            Log::LogInfo("<InstallExecutorSelfRemove> The file list is generated, self-remove will be executed on the "
                         "file list.");
        } catch (const Core::CoreException& exception) {
            if (programFolder) {
                // A program folder may hold other programs: without a list
                // that says what is ours, nothing is removed.
                Log::LogError(QString("<InstallExecutorSelfRemove> The file list is not generated (%1). The program "
                                      "folder '%2' is left as it is.")
                                  .arg(exception.GetReason(), root));
                return false;
            }
            Log::LogWarning(
                QString("<InstallExecutorSelfRemove> The file list is not generated... The path '%1' will be deleted.")
                    .arg(root));
        }
        for (const QString& entry : listed) {
            if (const std::optional<QString> inside = InsideWithoutLinks(root, entry)) {
                entries << *inside;
            } else {
                Log::LogError(QString("<InstallExecutorSelfRemove> The listed file '%1' does not lie inside '%2' or is "
                                      "reached through a link; it is not removed.")
                                  .arg(entry, root));
                refusedEntries = true;
            }
        }
    }

    const bool ownLocation = root == ownFolder;
    Core::Utils::FileRemover remover(root, entries, true);
    remover.Execute();
    QList<QString> blocked = remover.GetBlockedFiles();
    for (int round = 0; !blocked.isEmpty() && !ownLocation && round < retryRounds; ++round) {
        Log::LogWarning("<InstallExecutorSelfRemove> Some files are blocked, waiting 5 sec and try to delete them!");
        retryWait();
        Core::Utils::FileRemover retry(root, blocked, true);
        retry.Execute();
        blocked = retry.GetBlockedFiles();
    }
    if (!blocked.isEmpty()) {
        Log::LogWarning("<InstallExecutorSelfRemove> The blocked files:");
        for (const QString& file : blocked) {
            Log::LogWarning(QString("<InstallExecutorSelfRemove> '%1'").arg(file));
        }
    }
    if (QFileInfo(root).isDir() && !QFileInfo(root).isSymLink()) {
        // A location without a list is ours whole.
        if (entries.isEmpty()) {
            Core::IO::RemoveEmptyDirectoriesDown(root);
        } else {
            RemoveFoldersEmptiedBy(root, entries);
        }
    }
    // What holds a program's folder is not the program's, even when empty.
    if (!programFolder) {
        RemoveEmptyParents(root);
    }
    return blocked.isEmpty() && !refusedEntries;
}

void SelfRemoval::KeepFrom(const QString& folder)
{
    keptFrom = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

bool SelfRemoval::RemoveEmptyFolder(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo info(cleaned);
    if (!QDir::isAbsolutePath(cleaned) || !info.isDir() || info.isSymLink() || info.canonicalFilePath() != cleaned ||
        !Protection(cleaned).isEmpty()) {
        return false;
    }
    // rmdir takes only an empty folder.
    if (!QDir().rmdir(cleaned)) {
        return false;
    }
    Log::LogInfo(QString("<InstallExecutorSelfRemove> Empty folder '%1' is removed.").arg(cleaned));
    RemoveEmptyParents(cleaned);
    return true;
}

void SelfRemoval::RemoveFoldersEmptiedBy(const QString& root, const QStringList& entries) const
{
    // The folders on the way to each listed entry, the root included: only
    // those this removal emptied go. An empty folder that held nothing
    // listed (another program's, the user's) stays, and so does every folder
    // above it.
    QSet<QString> held{root};
    for (const QString& entry : entries) {
        for (QString folder = QFileInfo(entry).absolutePath(); folder.startsWith(root + "/");
             folder = QFileInfo(folder).absolutePath()) {
            held.insert(folder);
        }
    }
    QStringList deepestFirst(held.cbegin(), held.cend());
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const QString& left, const QString& right) { return left.count('/') > right.count('/'); });
    for (const QString& folder : std::as_const(deepestFirst)) {
        const QFileInfo info(folder);
        // rmdir takes only an empty folder and never a link.
        if (info.isDir() && !info.isSymLink() && QDir().rmdir(folder)) {
            Log::LogInfo(QString("<InstallExecutorSelfRemove> Empty folder '%1' is removed.").arg(folder));
        }
    }
}

void SelfRemoval::RemoveEmptyParents(const QString& path) const
{
    QString current = QFileInfo(path).absolutePath();
    while (current != path) {
        if (!Protection(current).isEmpty() || (!keptFrom.isEmpty() && !current.startsWith(keptFrom + "/"))) {
            return;
        }
        // A folder a removal cut short took already: the one above may be
        // left empty.
        if (!QFileInfo::exists(current) && !QFileInfo(current).isSymLink()) {
            const QString parent = QFileInfo(current).absolutePath();
            if (parent == current) {
                return;
            }
            current = parent;
            continue;
        }
        const QDir folder(current);
        if (!QFileInfo(current).isDir() || QFileInfo(current).isSymLink() ||
            !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ||
            !QDir().rmdir(current)) {
            return;
        }
        Log::LogInfo(QString("<InstallExecutorSelfRemove> Empty folder '%1' is removed.").arg(current));
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current) {
            return;
        }
        current = parent;
    }
}

} // namespace ZolvaInstaller::InstallClient
