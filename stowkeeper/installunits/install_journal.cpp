#include "stowkeeper/installunits/install_journal_p.h"

#include "core/core_enums.h"
#include "core/io/file_operations.h"
#include "core/io/folder_handle.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "core/utils/backup_manager.h"
#include "stowkeeper/installunits/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

namespace fs = std::filesystem;

enum class PathKind { Missing, Folder, Other };

// What is at the path itself; a link is never followed.
PathKind PathKindOf(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), error);
    if (error || !fs::exists(status)) {
        return PathKind::Missing;
    }
    return fs::is_directory(status) ? PathKind::Folder : PathKind::Other;
}

QString ParentOrEmpty(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || path == "/") {
        return QString();
    }
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// In a backup folder: the name of the installing package, written once every
// backup in it is complete, and the record of each backup beside it.
const QString packageFileName = QStringLiteral("package");
const QString recordSuffix = QStringLiteral(".record");
// The paths the installation creates, one percent-encoded path a line in
// the order noted, written before any of them is: what a killed
// installation that never got registered leaves is removed by the next run.
const QString createdFileName = QStringLiteral("created");

// Puts `text` in place as the file's whole content, through a file beside
// it renamed over it: a kill leaves the old content or the new. Not synced
// to disk: these files serve the next run after a kill (they live in the
// process's page cache), and a sync here would wait for the disk before
// every extraction.
void ReplaceWhole(const QString& file, const QByteArray& text)
{
    const QString part = file + QStringLiteral(".part");
    QFile written(part);
    if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate) || written.write(text) != text.size() ||
        !written.flush()) {
        throw Core::IO::IOException(QString("Cannot write '%1': %2").arg(file, written.errorString()));
    }
    written.close();
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        throw Core::IO::IOException(QString("Cannot write '%1': %2").arg(file, reason));
    }
}

void WritePackageFile(const QString& file, const QStringList& identity)
{
    QByteArray text;
    for (const QString& field : identity) {
        text += QUrl::toPercentEncoding(field) + '\n';
    }
    ReplaceWhole(file, text);
}

// A line "@<device>:<inode>:<folder>" before the created paths names the
// folder that existed where their chain of created entries starts (the
// installation folder, say), as it was then; the paths after it lie below it.
QByteArray AnchorLineOf(const QString& folder)
{
    struct stat status;
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
        return QByteArray();
    }
    return '@' + QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino)) + ':' +
           QUrl::toPercentEncoding(folder, "/");
}

// A path made as a folder ends in "/" (read as the same path by runs of
// earlier versions).
QByteArray CreatedLines(const QList<QString>& paths, qsizetype from, const QHash<QString, QByteArray>& anchors,
                        QByteArray& lastAnchor, const QSet<QString>& folders)
{
    QByteArray text;
    for (qsizetype i = from; i < paths.size(); ++i) {
        const QByteArray anchor = anchors.value(paths.at(i));
        if (anchor != lastAnchor) {
            text += (anchor.isEmpty() ? QByteArray("@") : anchor) + '\n';
            lastAnchor = anchor;
        }
        text += QUrl::toPercentEncoding(paths.at(i), "/") + (folders.contains(paths.at(i)) ? "/\n" : "\n");
    }
    return text;
}

struct CreatedEntry {
    QString path;
    QByteArray anchor; // its anchor line, empty when none was written
    bool folder = false; // made as a folder
};

QList<CreatedEntry> ReadCreatedFile(const QString& file)
{
    QFile read(file);
    QList<CreatedEntry> entries;
    if (!read.open(QIODevice::ReadOnly)) {
        return entries;
    }
    QList<QByteArray> lines = read.readAll().split('\n');
    // After the last line break: nothing, or a line cut short by a kill.
    lines.removeLast();
    QByteArray anchor;
    for (const QByteArray& line : std::as_const(lines)) {
        if (line.startsWith('@')) {
            anchor = line.size() > 1 ? line : QByteArray();
            continue;
        }
        QString path = QUrl::fromPercentEncoding(line);
        const bool folder = path.size() > 1 && path.endsWith('/');
        if (folder) {
            path.chop(1);
        }
        if (path.startsWith('/')) {
            entries.append({path, anchor, folder});
        }
    }
    return entries;
}

// The folder an anchor line names.
QString AnchorPath(const QByteArray& anchor)
{
    const qsizetype first = anchor.indexOf(':');
    const qsizetype second = first < 0 ? -1 : anchor.indexOf(':', first + 1);
    return anchor.startsWith('@') && second >= 0 ? QUrl::fromPercentEncoding(anchor.mid(second + 1)) : QString();
}

// The folder an anchor line names when it is still the folder it was; empty
// otherwise.
QString AnchorFolder(const QByteArray& anchor)
{
    const QString folder = AnchorPath(anchor);
    const QList<QByteArray> fields = anchor.mid(1).split(':');
    if (folder.isEmpty() || fields.size() < 3) {
        return QString();
    }
    const quint64 device = fields[0].toULongLong();
    const quint64 inode = fields[1].toULongLong();
    struct stat status;
    if (!folder.startsWith('/') || ::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
        !S_ISDIR(status.st_mode) || quint64(status.st_dev) != device || quint64(status.st_ino) != inode) {
        return QString();
    }
    return folder;
}

void WriteCreatedFile(const QString& file, const QList<QString>& paths, const QHash<QString, QByteArray>& anchors,
                      QByteArray& lastAnchor, const QSet<QString>& folders)
{
    lastAnchor.clear();
    ReplaceWhole(file, CreatedLines(paths, 0, anchors, lastAnchor, folders));
}

// The folder that holds `path`, opened from `anchor` (as named) one folder
// at a time without following a link: a folder on the way that was swapped
// for a link since leads nowhere, and what is done through the handle stays
// in the folder that was reached, wherever it is moved to afterwards.
Core::IO::FolderHandle HoldingFolder(const QString& anchor, const QString& path)
{
    const QString parent = ParentOrEmpty(path);
    const Core::IO::FolderHandle top = Core::IO::FolderHandle::OpenAsNamed(anchor);
    return top.Below(parent == anchor ? QString() : QDir(anchor).relativeFilePath(parent));
}

// Removes the files and links among `created` newest first, each through
// the folder `holding` opens for it; the folders among them are added to
// `folders`. Returns the paths that could not be removed. `what` names the
// removal in the log ("Rollback", say).
// A path among `madeFolders` was made as a folder: what is there now if it
// is no folder (a link another user put in its place, say) is not the run's
// and stays.
QList<QString> RemoveCreatedFiles(const QList<QString>& created,
                                  const std::function<Core::IO::FolderHandle(const QString&)>& holding,
                                  QList<QString>& folders, const QString& what,
                                  const QSet<QString>& madeFolders = {})
{
    QList<QString> failures;
    for (auto it = created.crbegin(); it != created.crend(); ++it) {
        const Core::IO::FolderHandle folder = holding(*it);
        const QByteArray name = Core::IO::LastSegmentOf(*it);
        const std::optional<Core::IO::FolderEntry> entry = folder.Entry(name);
        if (!entry) {
            if (!folder.IsOpen() && errno != ENOENT) {
                Core::Log::LogWarning(QString("%1 leaves '%2': a folder on its way is no longer a folder (%3).")
                                          .arg(what, *it, QString::fromLocal8Bit(std::strerror(errno))));
            }
            continue;
        }
        if (entry->IsFolder()) {
            folders.append(*it);
            continue;
        }
        if (madeFolders.contains(*it)) {
            Core::Log::LogWarning(
                QString("%1 leaves '%2': it is no longer the folder the installation made.").arg(what, *it));
            continue;
        }
        if (!folder.Remove(name)) {
            Core::Log::LogError(
                QString("%1 cannot remove '%2': %3").arg(what, *it, QString::fromLocal8Bit(std::strerror(errno))));
            failures.append(*it);
        } else {
            Core::Log::LogInfo(QString("%1 removed '%2'.").arg(what, *it));
        }
    }
    return failures;
}

// Removes the folders that are empty, deepest first, each through the
// folder `holding` opens for it.
void RemoveEmptyFoldersDeepestFirst(QList<QString> folders,
                                    const std::function<Core::IO::FolderHandle(const QString&)>& holding,
                                    const QString& what)
{
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : std::as_const(folders)) {
        if (!holding(folder).RemoveFolder(Core::IO::LastSegmentOf(folder))) {
            Core::Log::LogWarning(QString("%1 leaves folder '%2': %3.")
                                      .arg(what, folder, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
}

// Removes what a killed installation created: files and links, then the
// folders that are empty. Each entry is reached from the folder that existed
// where its chain of created entries starts (when that folder is still the
// one it was), or else from the root, never through a link on the way: a
// folder replaced by a link since leads nowhere.
void RemoveLeftCreations(const QList<CreatedEntry>& created)
{
    const QString what = QStringLiteral("The cleanup after an installation that did not finish");
    QList<QByteArray> anchors;
    QHash<QByteArray, QList<QString>> byAnchor;
    for (const CreatedEntry& entry : created) {
        // What is no folder where the run made one (a link another user put
        // there since, say) is not the run's.
        if (entry.folder && PathKindOf(entry.path) == PathKind::Other) {
            Core::Log::LogWarning(QString("%1 leaves '%2': it is no longer the folder the installation made.")
                                      .arg(what, entry.path));
            continue;
        }
        if (!byAnchor.contains(entry.anchor)) {
            anchors.append(entry.anchor);
        }
        byAnchor[entry.anchor].append(entry.path);
    }
    for (const QByteArray& anchor : std::as_const(anchors)) {
        QString base = QStringLiteral("/");
        if (!anchor.isEmpty()) {
            base = AnchorFolder(anchor);
            if (base.isEmpty()) {
                Core::Log::LogWarning(QString("%1 leaves %2 entries: the folder they were made in ('%3') is no "
                                              "longer the one it was.")
                                          .arg(what)
                                          .arg(byAnchor.value(anchor).size())
                                          .arg(AnchorPath(anchor)));
                continue;
            }
        }
        for (const QString& left : Core::IO::RemoveFSEntries(byAnchor.value(anchor), base)) {
            Core::Log::LogWarning(QString("%1 cannot remove '%2'.").arg(what, left));
        }
    }
}

// Empty when the file is missing or unreadable.
QStringList ReadPackageFile(const QString& file)
{
    QFile read(file);
    if (!read.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList identity;
    for (const QByteArray& line : read.readAll().split('\n')) {
        identity.append(QUrl::fromPercentEncoding(line));
    }
    identity.removeLast(); // after the last line break
    return identity;
}

bool IsStrictlyInside(const QString& folder, const QString& path)
{
    return folder.endsWith('/') ? path.size() > folder.size() && path.startsWith(folder)
                                : path.startsWith(folder + '/');
}

// The folder that holds `path`, opened from `top` as HoldingFolder opens it.
// When the path was made in a folder that was there before (its anchor
// line), that folder on the way must still be the one it was, not another
// folder or a link put in its place since (ESTALE otherwise).
Core::IO::FolderHandle HoldingFolderThrough(const QString& top, const QString& path, const QByteArray& anchorLine)
{
    const QString existing = AnchorPath(anchorLine);
    const QList<QByteArray> fields = anchorLine.mid(1).split(':');
    if (existing.isEmpty() || fields.size() < 3 || !IsStrictlyInside(top, existing) ||
        !IsStrictlyInside(existing, path)) {
        return HoldingFolder(top, path);
    }
    Core::IO::FolderEntry expected;
    expected.name = Core::IO::LastSegmentOf(existing);
    expected.type = S_IFDIR;
    expected.device = dev_t(fields[0].toULongLong());
    expected.inode = ino_t(fields[1].toULongLong());
    Core::IO::FolderHandle reached = HoldingFolder(top, existing).Child(expected);
    const QString parent = ParentOrEmpty(path);
    return parent == existing ? std::move(reached) : reached.Below(QDir(existing).relativeFilePath(parent));
}

} // namespace

InstallJournal::InstallJournal() = default;
InstallJournal::~InstallJournal() = default;

bool InstallJournal::NoteTarget(const QString& folder, const QString& path)
{
    const qsizetype before = created.size();
    const bool present = NoteTargetOnly(folder, path);
    if (createdList && created.size() != before) {
        AppendCreated();
    }
    return present;
}

bool InstallJournal::NoteTargetOnly(const QString& folder, const QString& path)
{
    if (noted.contains(path)) {
        return false;
    }
    if (replacedSet.contains(path) || existingFolders.contains(path)) {
        return true;
    }
    // Nothing can be inside a folder that is still to be created.
    const PathKind kind = noted.contains(ParentOrEmpty(path)) ? PathKind::Missing : PathKindOf(path);
    switch (kind) {
    case PathKind::Missing:
        NoteMissing(path);
        // A file or link in place of a folder on the way is replaced too.
        for (QString parent = ParentOrEmpty(path); !parent.isEmpty(); parent = ParentOrEmpty(parent)) {
            if (!noted.contains(parent)) {
                if (!existingFolders.contains(parent) && PathKindOf(parent) == PathKind::Other) {
                    NoteReplaced(folder, parent);
                }
                break;
            }
        }
        return false;
    case PathKind::Other:
        NoteReplaced(folder, path);
        return true;
    case PathKind::Folder:
        existingFolders.insert(path);
        return true;
    }
    return false;
}

void InstallJournal::NoteFolder(const QString& path)
{
    if (!noted.contains(path) && !existingFolders.contains(path) && PathKindOf(path) == PathKind::Missing) {
        NoteMissing(path);
        createdFolders.insert(path);
        if (createdList) {
            AppendCreated();
        }
    }
}

void InstallJournal::WriteCreatedAsNoted()
{
    Save(true);
    auto list = std::make_unique<QFile>(backupRoot->filePath(createdFileName));
    if (!list->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        throw Core::IO::IOException(QString("Cannot write '%1': %2").arg(list->fileName(), list->errorString()));
    }
    createdList = std::move(list);
}

void InstallJournal::AppendCreated()
{
    // One write a note: a kill leaves at most its last line cut short.
    const QByteArray text = CreatedLines(created, writtenCreated, anchorLines, lastWrittenAnchor, createdFolders);
    if (createdList->write(text) != text.size()) {
        throw Core::IO::IOException(
            QString("Cannot write '%1': %2").arg(createdList->fileName(), createdList->errorString()));
    }
    writtenCreated = created.size();
}

void InstallJournal::NoteMissing(const QString& path)
{
    noted.insert(path);
    created.append(path);
    QList<QString> chain{path};
    QByteArray anchor;
    for (QString parent = ParentOrEmpty(path); !parent.isEmpty(); parent = ParentOrEmpty(parent)) {
        if (noted.contains(parent)) {
            anchor = anchorLines.value(parent);
            break;
        }
        if (existingFolders.contains(parent)) {
            anchor = AnchorLineOf(parent);
            break;
        }
        const PathKind kind = PathKindOf(parent);
        if (kind == PathKind::Folder) {
            existingFolders.insert(parent);
            anchor = AnchorLineOf(parent);
            break;
        }
        if (kind == PathKind::Other) {
            break; // the caller decides whether it lies inside what may be replaced
        }
        noted.insert(parent);
        created.append(parent);
        createdFolders.insert(parent);
        chain.append(parent);
    }
    for (const QString& entry : std::as_const(chain)) {
        anchorLines.insert(entry, anchor);
    }
}

void InstallJournal::NoteReplaced(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || !IsStrictlyInside(folder, path) || replacedSet.contains(path)) {
        return;
    }
    replacedSet.insert(path);
    replaced.append(path);
    toSave[folder].append(QDir(folder).relativeFilePath(path));
}

void InstallJournal::SaveReplaced()
{
    Save(false);
}

void InstallJournal::Save(bool evenUnchanged)
{
    if (!evenUnchanged && toSave.isEmpty() && writtenCreated == created.size()) {
        return;
    }
    if (!backupRoot) {
        backupRoot = std::make_unique<QTemporaryDir>(ScratchFolder() + "/zolva-unit-backup-XXXXXX");
        if (!backupRoot->isValid()) {
            const QString reason = backupRoot->errorString();
            backupRoot.reset();
            throw Core::IO::IOException(
                QString("Cannot create a folder for the backup of replaced files: %1").arg(reason));
        }
    }
    while (!toSave.isEmpty()) {
        const QString folder = toSave.firstKey();
        auto backup = std::make_unique<Core::Utils::BackupManager>(folder, toSave.first());
        const QString destination = backupRoot->filePath(QString::number(backups.size()));
        Core::Log::LogInfo(QString("Saving %1 entries of '%2' that the installation replaces to '%3'.")
                               .arg(toSave.first().size())
                               .arg(folder, destination));
        if (backup->CreateBackup(destination) != Core::ReturnCode::Success) {
            throw Core::IO::IOException(
                QString("Cannot back up the entries that the installation replaces in '%1'.").arg(folder));
        }
        if (backup->SaveRecord(destination + recordSuffix) != Core::ReturnCode::Success) {
            throw Core::IO::IOException(
                QString("Cannot write down the backup of the entries that the installation replaces in '%1'.")
                    .arg(folder));
        }
        backups.push_back({folder, std::move(backup)});
        toSave.remove(folder);
    }
    if (createdList) {
        AppendCreated(); // the open list is added to, never replaced
    } else if (evenUnchanged || writtenCreated != created.size()) {
        WriteCreatedFile(backupRoot->filePath(createdFileName), created, anchorLines, lastWrittenAnchor,
                         createdFolders);
        writtenCreated = created.size();
    }
    if (const QStringList package = InstallingPackage(); !package.isEmpty()) {
        WritePackageFile(backupRoot->filePath(packageFileName), package);
    }
}

void InstallJournal::RestoreLeftBackup(const QString& backupFolder,
                                       const std::function<bool(const QStringList&)>& isRegistered)
{
    const QStringList package = ReadPackageFile(QDir(backupFolder).filePath(packageFileName));
    if (package.isEmpty()) {
        return;
    }
    bool registered = true;
    try {
        registered = isRegistered(package);
    } catch (const Core::CoreException& e) {
        Core::Log::LogWarning(
            QString("Cannot tell whether '%1' is registered: %2").arg(package.first(), e.GetReason()));
    }
    if (registered) {
        Core::Log::LogInfo(QString("'%1' is registered; what the run that left '%2' replaced stays replaced.")
                               .arg(package.first(), backupFolder));
        return;
    }
    RemoveLeftCreations(ReadCreatedFile(QDir(backupFolder).filePath(createdFileName)));
    QStringList records = QDir(backupFolder).entryList({"*" + recordSuffix}, QDir::Files);
    std::sort(records.begin(), records.end(), [](const QString& a, const QString& b) {
        return a.section('.', 0, 0).toInt() < b.section('.', 0, 0).toInt();
    });
    for (const QString& name : std::as_const(records)) {
        const std::unique_ptr<Core::Utils::BackupManager> backup =
            Core::Utils::BackupManager::FromRecord(QDir(backupFolder).filePath(name));
        if (!backup || backup->Restore() != Core::ReturnCode::Success) {
            Core::Log::LogWarning(
                QString("Cannot put back every entry saved in '%1'.").arg(QDir(backupFolder).filePath(name)));
            continue;
        }
        Core::Log::LogInfo(QString("Put back %1 entries that an installation of '%2' replaced and did not finish.")
                               .arg(backup->GetBackupFileList().size())
                               .arg(package.first()));
    }
}

void InstallJournal::Undo()
{
    // An entry is reached only through folders, from the nearest folder
    // above it that the installation neither made nor looked at: never
    // through a link that appeared where it created or replaced something.
    const auto holding = [this](const QString& path) {
        QString anchor = ParentOrEmpty(path);
        while (!anchor.isEmpty() &&
               (noted.contains(anchor) || replacedSet.contains(anchor) || existingFolders.contains(anchor))) {
            anchor = ParentOrEmpty(anchor);
        }
        return HoldingFolderThrough(anchor.isEmpty() ? QStringLiteral("/") : anchor, path, anchorLines.value(path));
    };

    QList<QString> folders;
    QList<QString> failures =
        RemoveCreatedFiles(created, holding, folders, QStringLiteral("Rollback"), createdFolders);
    // A folder in place of a replaced entry must go before it comes back.
    for (const QString& path : std::as_const(replaced)) {
        const std::optional<Core::IO::FolderEntry> entry = holding(path).Entry(Core::IO::LastSegmentOf(path));
        if (entry && entry->IsFolder()) {
            folders.append(path);
        }
    }
    RemoveEmptyFoldersDeepestFirst(folders, holding, QStringLiteral("Rollback"));
    for (const SavedEntries& saved : backups) {
        if (saved.backup->Restore() != Core::ReturnCode::Success) {
            for (const QString& entry : saved.backup->GetBackupFileList()) {
                failures.append(QDir(saved.folder).filePath(entry));
            }
        }
    }

    created.clear();
    createdFolders.clear();
    noted.clear();
    existingFolders.clear();
    toSave.clear();
    replaced.clear();
    replacedSet.clear();
    backups.clear();
    createdList.reset();
    backupRoot.reset();
    writtenCreated = 0;
    anchorLines.clear();
    lastWrittenAnchor.clear();
    if (!failures.isEmpty()) {
        throw Core::IO::IOException(
            QString("Rollback could not restore every entry: %1").arg(failures.join(QStringLiteral(", "))));
    }
}

} // namespace ZolvaInstaller::InstallUnits
