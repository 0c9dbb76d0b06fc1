/*
 * Chooses which parts of a directory a backup takes, keeps the record of what the backup holds,
 * and leaves the copying and deleting to a BackupWorker. A creation goes through prepareCreation,
 * which checks the backup folder and fills the selection, before a worker starts. Workers get the
 * links, the backed-up files and the created folders by reference, so their results land in the
 * manager without a further step. The blocking calls run the worker on the spot; the asynchronous
 * ones go through startAsync and answer by signal. SaveRecord and FromRecord carry the same lists
 * through a text file.
 */
#include "core/utils/backup_manager.h"

#include "core/io/folder_handle.h"
#include "core/io/relative_path.h"
#include "core/log/log.h"
#include "core/utils/job_thread.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

const QString prefix = QStringLiteral("<BackupManager>: ");

// The text a link saved in a backup gets: where it points, relative to the
// link's own folder.
QString SavedLinkTarget(const IO::FolderHandle& folder, const QByteArray& name)
{
    const std::optional<QByteArray> text = folder.LinkTarget(name);
    if (!text) {
        return QString();
    }
    const QString target = QFile::decodeName(*text);
    // The path is cleaned as text, without asking the disk. An absolute target /srv/app/lib/x of a
    // link in /srv/app/bin becomes "../lib/x", so the link made in the backup points at the
    // backup's own copy instead of back into the directory.
    const QString absolute = QDir::cleanPath(target.startsWith('/') ? target : folder.Path() + "/" + target);
    return QDir(folder.Path()).relativeFilePath(absolute);
}

// Fills the lists of a content selection: regular files with the folders
// that hold them, and links with their targets written relative to the
// link's own folder. Look-ups go through sets, so that big trees are
// selected in linear time. Folders are read through open handles, each
// entered from the one above it without following a link.
class ContentSelection {
public:
    // The sets start with what the caller's lists already hold, so entries of an earlier selection
    // count as known. The lists are held by reference and must outlive this object.
    ContentSelection(QList<QString>& files, QList<QString>& folders, QMap<QString, QString>& links)
        : files(files), folders(folders), links(links), knownFiles(files.cbegin(), files.cend()),
          knownFolders(folders.cbegin(), folders.cend())
    {
    }

    // `entry`, met in `folder`, is `relative` inside the directory and is
    // a regular file or a link.
    void AddEntry(const QString& relative, const IO::FolderHandle& folder, const IO::FolderEntry& entry)
    {
        // Only regular files enter this set. A link met twice just writes the same key of the map
        // again.
        if (knownFiles.contains(relative)) {
            Log::LogWarning(prefix + "Duplicated content entry '{}', skipping backup", relative);
            return;
        }
        if (entry.IsLink()) {
            // The folder of a link is not listed: the worker makes it when it places the link.
            links.insert(relative, SavedLinkTarget(folder, entry.name));
            return;
        }
        files.append(relative);
        knownFiles.insert(relative);
        // Only the nearest folder is noted: "a/b/c.txt" gives "a/b" and not "a", because the
        // worker makes each missing level of a path. A file at the top gives ".", which needs no
        // folder.
        const QString parent = QFileInfo(relative).path();
        if (parent != ".") {
            AddFolder(parent);
        }
    }

    // Every file, link and (empty) folder below `folder` (which is
    // `relativeFolder` inside the directory), hidden entries and links to
    // nothing left out. False when a folder of the tree cannot be read or
    // is no longer the folder that was listed (a link took its place).
    bool AddWholeDir(const IO::FolderHandle& folder, const QString& relativeFolder)
    {
        std::optional<QList<IO::FolderEntry>> entries = folder.List();
        if (!entries) {
            Log::LogError(prefix + "Cannot read the folder '{}'", folder.Path());
            return false;
        }
        IO::FolderHandle::NotifyListed(folder.Path());
        // In name order, case aside, as the lists were always made.
        std::sort(entries->begin(), entries->end(), [](const IO::FolderEntry& a, const IO::FolderEntry& b) {
            // Names that differ in case alone, such as "Readme" and "README", compare equal here;
            // their bytes then decide, so the order is the same on each run.
            const int order = QFile::decodeName(a.name).compare(QFile::decodeName(b.name), Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a.name < b.name;
        });
        // Stays true when the folder has nothing that will be saved, which includes a folder with
        // only hidden entries, links to nothing or sockets.
        bool empty = true;
        for (const IO::FolderEntry& entry : *entries) {
            if (entry.name.startsWith('.')) {
                continue;
            }
            const QString relative = relativeFolder.isEmpty() ? QFile::decodeName(entry.name)
                                                              : relativeFolder + "/" + QFile::decodeName(entry.name);
            struct stat status;
            // With flags 0 the call follows the link, so it fails when the target is missing. A
            // link to a folder passes and is saved as a link; its target is not walked.
            if (entry.IsLink() && ::fstatat(folder.Descriptor(), entry.name.constData(), &status, 0) != 0) {
                continue; // a link to nothing
            }
            if (entry.IsRegular() || entry.IsLink()) {
                empty = false;
                AddEntry(relative, folder, entry);
            } else if (entry.IsFolder()) {
                empty = false;
                // The handle stays open while the folders below are read, so a walk holds one open
                // folder per level of depth.
                const IO::FolderHandle sub = folder.Child(entry);
                if (!sub.IsOpen()) {
                    Log::LogError(prefix + "The folder '{}' cannot be entered: {}", folder.PathOf(entry.name),
                                  QString::fromLocal8Bit(std::strerror(errno)));
                    return false;
                }
                if (!AddWholeDir(sub, relative)) {
                    return false;
                }
            } else {
                Log::LogWarning(prefix + "Unrecognized entity '{}', skipping backup", folder.PathOf(entry.name));
            }
        }
        // A folder with saved content is implied by the paths of that content; one without would
        // vanish from the backup unless listed itself. The top has no relative name and is not
        // listed.
        if (empty && !relativeFolder.isEmpty()) {
            AddFolder(relativeFolder);
        }
        return true;
    }

private:
    void AddFolder(const QString& relative)
    {
        // The list keeps the order in which folders were met, which is the order the worker makes
        // them in; the set only answers the look-up.
        if (!knownFolders.contains(relative)) {
            folders.append(relative);
            knownFolders.insert(relative);
        }
    }

    QList<QString>& files;
    QList<QString>& folders;
    QMap<QString, QString>& links;
    QSet<QString> knownFiles;
    QSet<QString> knownFolders;
};

// Whether two folders are one, also when one is reached through a link.
bool IsSameFolder(const QDir& a, const QDir& b)
{
    // Comparing the text first also works for a folder that does not exist yet, the usual case for
    // a new backup.
    if (QDir::cleanPath(a.absolutePath()) == QDir::cleanPath(b.absolutePath())) {
        return true;
    }
    const QString canonical = a.canonicalPath();
    // canonicalPath() is empty for a missing folder. Without the emptiness check, two different
    // missing folders would count as one.
    return !canonical.isEmpty() && canonical == b.canonicalPath();
}

// One line per item of a backup record: a kind and percent-encoded fields,
// separated by tabs.
QByteArray RecordLine(const char* kind, const QStringList& fields)
{
    QByteArray line(kind);
    for (const QString& field : fields) {
        // Encoding turns a tab or newline inside a name into %09 or %0A, so the separators stay
        // unambiguous. The link "bin/my tool" to "../lib" is written as link, bin%2Fmy%20tool and
        // ..%2Flib with tabs between.
        line += '\t' + QUrl::toPercentEncoding(field);
    }
    return line + '\n';
}

}  // namespace

BackupManager::BackupManager(const QString& directory, QList<QString> content)
    : content(std::move(content)), directory(directory), backupFolder(QString())
{
    // Fixes a relative directory to the working folder of this moment, so a later change of that
    // folder does not move it. The parameter hides the member, hence "this->".
    this->directory.makeAbsolute();
}

BackupManager::~BackupManager()
{
    // The worker writes this object's lists: it must be gone first.
    if (workerThread) {
        // The mark is set before the wait; the other way round, the destructor would sit through
        // the whole remaining operation.
        workerInterrupted.Set();
        QuitAndWait(workerThread);
    }
}

ReturnCode BackupManager::CreateBackup(const QString& backupFolderName)
{
    QList<QString> folders;
    if (prepareCreation(backupFolderName, folders) != ReturnCode::Success) {
        return ReturnCode::Error;
    }
    // The last argument turns the signals off: the return value is the only answer of a blocking
    // call.
    BackupWorker worker(directory, backupFolder, selectedFiles, folders, links, backedUpFiles, createdFolders, false);
    return worker.CreateBackup();
}

void BackupManager::CreateBackupAsync(const QString& backupFolderName)
{
    // A failed selection is reported from inside this call, so listeners have to be connected
    // before it.
    QList<QString> folders;
    if (prepareCreation(backupFolderName, folders) != ReturnCode::Success) {
        Log::LogError(prefix + "Cannot start creating backup");
        emit AsyncOperationCompleted(ReturnCode::Error);
        return;
    }
    startAsync(selectedFiles, folders, &BackupWorker::CreateBackup);
}

ReturnCode BackupManager::Restore()
{
    // The backed-up files are passed twice: a copy to read from while copying, and the list
    // itself, which shrinks as the backup is deleted afterwards.
    BackupWorker worker(directory, backupFolder, backedUpFiles, savedFolders, links, backedUpFiles, createdFolders,
                        false);
    return worker.Restore();
}

void BackupManager::RestoreAsync()
{
    startAsync(backedUpFiles, savedFolders, &BackupWorker::Restore);
}

ReturnCode BackupManager::RemoveBackup()
{
    // Both selections are empty because a removal works from the recorded files, links and created
    // folders alone.
    BackupWorker worker(directory, backupFolder, {}, {}, links, backedUpFiles, createdFolders, false);
    return worker.RemoveBackup();
}

void BackupManager::RemoveBackupAsync()
{
    if (!backupFolder.exists()) {
        Log::LogError(prefix +
                      QString("Cannot remove backup: directory '%1' does not exist").arg(backupFolder.absolutePath()));
        emit AsyncOperationCompleted(ReturnCode::Error);
        return;
    }
    startAsync({}, {}, &BackupWorker::RemoveBackup);
}

ReturnCode BackupManager::SaveRecord(const QString& recordFile) const
{
    // The order of the lines matters for created folders: they are listed parents first, and a
    // removal walks them backwards.
    QByteArray record =
        RecordLine("directory", {directory.absolutePath()}) + RecordLine("backup", {backupFolder.absolutePath()});
    for (const QString& file : backedUpFiles) {
        record += RecordLine("file", {file});
    }
    for (const QString& folder : savedFolders) {
        record += RecordLine("folder", {folder});
    }
    for (const QString& folder : createdFolders) {
        record += RecordLine("created", {folder});
    }
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        record += RecordLine("link", {it.key(), it.value()});
    }
    QSaveFile file(recordFile);
    // A failed open or a short write ends the chain before commit(), and QSaveFile puts its
    // temporary file in place only on commit, so an earlier record survives.
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit()) {
        Log::LogError(prefix + "Cannot write the backup record '{}': {}", recordFile, file.errorString());
        return ReturnCode::Error;
    }
    return ReturnCode::Success;
}

std::unique_ptr<BackupManager> BackupManager::FromRecord(const QString& recordFile)
{
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::LogError(prefix + "Cannot read the backup record '{}': {}", recordFile, file.errorString());
        return nullptr;
    }
    QString directory;
    QString backup;
    QList<QString> files;
    QList<QString> folders;
    QList<QString> created;
    QMap<QString, QString> links;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The newline after the last line leaves an empty piece at the end of the split.
        if (line.isEmpty()) {
            continue;
        }
        const QList<QByteArray> parts = line.split('\t');
        QStringList fields;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            fields.append(QUrl::fromPercentEncoding(parts.at(i)));
        }
        const QByteArray& kind = parts.first();
        // Only a link has two fields. A link line with one field matches no kind further down and
        // is refused as malformed.
        if (fields.size() == 2 && kind == "link") {
            links.insert(fields.at(0), fields.at(1));
        } else if (fields.size() != 1) {
            // An empty directory marks the record as malformed: leaving the loop at once keeps a
            // later line from filling it again, and the check after the loop then returns null. An
            // unknown kind ends the same way.
            directory.clear();
            break;
        } else if (kind == "directory") {
            directory = fields.first();
        } else if (kind == "backup") {
            backup = fields.first();
        } else if (kind == "file") {
            files.append(fields.first());
        } else if (kind == "folder") {
            folders.append(fields.first());
        } else if (kind == "created") {
            created.append(fields.first());
        } else {
            directory.clear();
            break;
        }
    }
    if (directory.isEmpty() || backup.isEmpty()) {
        Log::LogError(prefix + "'{}' is not a backup record", recordFile);
        return nullptr;
    }
    auto manager = std::make_unique<BackupManager>(directory, QList<QString>());
    manager->backupFolder = QDir(backup);
    manager->backedUpFiles = files;
    // The record has no separate list of selected files; the saved ones stand in, so that
    // GetBackupFileList works on a manager made from a record.
    manager->selectedFiles = files;
    manager->savedFolders = folders;
    manager->createdFolders = created;
    manager->links = links;
    return manager;
}

QList<QString> BackupManager::GetBackupFileList() const
{
    return links.keys() + selectedFiles;
}

qint64 BackupManager::EstimateCreateBackupTask()
{
    QList<QString> files;
    QList<QString> folders;
    if (fetchContent(files, folders, links, content) != ReturnCode::Success) {
        return 0;
    }
    // Links add nothing here. Files of 1000 and 24 bytes give 1024, while the worker's progress
    // counts one more per entry and reaches 1026.
    qint64 total = 0;
    for (const QString& file : files) {
        total += QFileInfo(directory, file).size();
    }
    return total;
}

qint64 BackupManager::EstimateRemoveBackupTask() const
{
    qint64 total = 0;
    for (const QString& file : backedUpFiles) {
        // A file that is gone from the backup folder counts as 0 bytes.
        total += QFileInfo(backupFolder, file).size();
    }
    return total;
}

qint64 BackupManager::EstimateRestoreTask() const
{
    return 2 * EstimateRemoveBackupTask();
}

void BackupManager::Cancel()
{
    // Before the first asynchronous start the call does nothing. The flag is not taken back later,
    // but a cancel that comes after an operation ended is wiped when startAsync clears the mark.
    if (asyncStarted) {
        workerInterrupted.Set();
    }
}

QString BackupManager::makeBackupDirName(const QString& name) const
{
    return name.isEmpty() ? directory.absolutePath() + "_backup" : name;
}

ReturnCode BackupManager::prepareCreation(const QString& backupFolderName, QList<QString>& folders)
{
    QDir folder(makeBackupDirName(backupFolderName));
    // A relative name is resolved against the working folder of the process, not against the
    // directory or its parent.
    folder.makeAbsolute();
    // Restoring or removing such a backup would overwrite or delete the
    // very files it saved.
    if (IsSameFolder(folder, directory)) {
        Log::LogError(prefix + "Backup folder '{}' is the directory itself, skipping backup", folder.absolutePath());
        return ReturnCode::Error;
    }
    if (fetchContent(selectedFiles, folders, links, content) != ReturnCode::Success) {
        return ReturnCode::Error;
    }
    // Set only once the selection has succeeded, so a refused creation leaves the manager pointing
    // at its former backup.
    backupFolder = folder;
    // Gathers over several creations, without repeats. It runs before "." is put in front, because
    // "." is an instruction for the worker and no folder to bring back.
    for (const QString& saved : folders) {
        if (!savedFolders.contains(saved)) {
            savedFolders.append(saved);
        }
    }
    // The backup folder itself is created first.
    folders.prepend(".");
    return ReturnCode::Success;
}

ReturnCode BackupManager::fetchContent(QList<QString>& selected, QList<QString>& folders,
                                       QMap<QString, QString>& foundLinks, const QList<QString>& entries) const
{
    if (!directory.exists()) {
        Log::LogError(prefix + "Directory '{}' does not exist", directory.absolutePath());
        return ReturnCode::Error;
    }
    const IO::FolderHandle top = IO::FolderHandle::Open(directory.absolutePath());
    if (!top.IsOpen()) {
        Log::LogError(prefix + "Directory '{}' cannot be opened: {}", directory.absolutePath(),
                      QString::fromLocal8Bit(std::strerror(errno)));
        return ReturnCode::Error;
    }
    ContentSelection selection(selected, folders, foundLinks);
    if (entries.isEmpty()) {
        Log::LogWarning(prefix + "Backup File List is Empty");
        return selection.AddWholeDir(top, QString()) ? ReturnCode::Success : ReturnCode::Error;
    }
    for (const QString& given : entries) {
        // Cleaning makes "bin//tool" and "bin/./tool" the same entry, so the duplicate check sees
        // them as one. It also shortens "a/../../x" to "../x", which the next test then refuses.
        const QString entry = QDir::cleanPath(QDir::fromNativeSeparators(given));
        if (!QFileInfo(entry).isRelative() || IO::ClimbsAboveBase(entry)) {
            Log::LogWarning(prefix + "Content entry '{}' out of directory, skipping backup", given);
            continue;
        }
        const QString parent = QFileInfo(entry).path();
        const IO::FolderHandle folder = top.Below(parent);
        // errno has to be tested right after Below(), before another call can change it. A folder
        // that is merely missing does not end the selection.
        if (!folder.IsOpen() && errno != ENOENT) {
            // A link or a file where a folder of the entry was: what it
            // leads to is no content of the directory.
            Log::LogError(prefix + "The folder of the entry '{}' cannot be entered: {}", given,
                          QString::fromLocal8Bit(std::strerror(errno)));
            return ReturnCode::Error;
        }
        const std::optional<IO::FolderEntry> found = folder.Entry(IO::LastSegmentOf(entry));
        // An entry that names a folder is skipped with all it holds; folders are walked only when
        // the content list is empty.
        if (!found || (!found->IsRegular() && !found->IsLink())) {
            Log::LogWarning(prefix + "Entry '{}' is not a file and not a symlink, skipping backup", given);
            continue;
        }
        // Unlike the walk of the whole tree, a listed link is taken even if its target is missing,
        // and hidden names are taken too.
        selection.AddEntry(entry, folder, *found);
    }
    return ReturnCode::Success;
}

void BackupManager::startAsync(QList<QString> files, QList<QString> folders, ReturnCode (BackupWorker::*operation)())
{
    // Cleared before the worker exists; a cancel left over from the last operation would otherwise
    // stop the new one at its first check.
    workerInterrupted.Clear();
    // The worker writes links, backedUpFiles and createdFolders from its own thread, so nothing
    // else may use them until it has completed.
    auto* worker = new BackupWorker(directory, backupFolder, std::move(files), std::move(folders), links, backedUpFiles,
                                    createdFolders, true, workerInterrupted);
    // Both connections and the flag come before the start, so that no early signal is lost and a
    // cancel right after the start is not ignored.
    connect(worker, &BackupWorker::ProgressChanged, this, &BackupManager::ProgressChanged);
    connect(worker, &BackupWorker::Completed, this, &BackupManager::AsyncOperationCompleted);
    asyncStarted = true;
    workerThread = StartOnOwnThread(worker, operation, &BackupWorker::Completed);
}

}  // namespace ZolvaInstaller::Core::Utils
