#include "stowkeeper/installunits/archive_install_unit.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/folder_handle.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "core/utils/checked_payload.h"
#include "core/utils/checksum_verification.h"
#include "stowkeeper/installunits/copy_folders_p.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/folder_handover_p.h"
#include "stowkeeper/installunits/foreign_files_p.h"
#include "stowkeeper/installunits/install_journal_p.h"
#include "stowkeeper/installunits/installed_entries_p.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <future>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

using Core::Log;

// An entry name as a path inside the target folder; empty for a name that
// does not lead inside it (the extraction refuses such entries).
QString RelativeEntryPath(const QString& name)
{
    if (name.startsWith('/')) {
        return QString();
    }
    QStringList kept;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        if (part == "..") {
            return QString();
        }
        if (part != ".") {
            kept.append(part);
        }
    }
    return kept.join('/');
}

// The permission bits of folders that exist before an extraction, put back
// afterwards: a folder entry of the archive must not change the mode of a
// folder the package did not create. Each folder is reached from the
// target folder as the extraction opened it, one folder at a time, never
// through a link.
class ExistingFolderModes {
public:
    explicit ExistingFolderModes(const QString& targetFolder) : targetFolder(targetFolder) {}

    void Note(const QString& path)
    {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            modes.insert(path, status.st_mode & 07777);
        }
    }
    // `top`: the target folder as the extraction opened it.
    void Restore(const Core::IO::FolderHandle& top) const
    {
        if (modes.isEmpty()) {
            return;
        }
        for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
            if (!RestoreOne(top, it.key(), it.value())) {
                Log::LogWarning(QString("Cannot give '%1' its mode back.").arg(it.key()));
            }
        }
    }

private:
    bool RestoreOne(const Core::IO::FolderHandle& top, const QString& path, mode_t mode) const
    {
        if (path == targetFolder) {
            const std::optional<Core::IO::FolderEntry> self = top.Self();
            return self && (self->mode == mode || ::fchmod(top.Descriptor(), mode) == 0);
        }
        if (!IsBelow(targetFolder, path)) {
            return true;
        }
        const QString parent = ParentOf(path);
        const Core::IO::FolderHandle holder =
            parent == targetFolder ? top.Below(QString()) : top.Below(QDir(targetFolder).relativeFilePath(parent));
        const QByteArray name = Core::IO::LastSegmentOf(path);
        const std::optional<Core::IO::FolderEntry> entry = holder.Entry(name);
        // What is no folder now is not the folder whose mode was noted.
        return !entry || !entry->IsFolder() || entry->mode == mode || holder.SetMode(name, mode);
    }

    QString targetFolder;
    QMap<QString, mode_t> modes;
};

QString ListFileOf(const QMap<QString, QString>& parameters)
{
    const QString listFile = parameters.value(fileListCacheParameter);
    if (listFile.isEmpty()) {
        throw Core::ArgumentException("Extracted files list cache file name is not provided.");
    }
    return listFile;
}

} // namespace

class ArchiveInstallUnit::ArchiveUnitImpl {
public:
    ArchiveUnitImpl(const QString& archivePath, const QList<DataModel::CheckSum>& checksums,
                    const QString& installationFolder)
        : archivePath(archivePath), installationFolder(installationFolder), checksums(checksums)
    {
    }

    // A repair of the package's own files does not refuse what is in the
    // way: it is the package's.
    void Install(const QMap<QString, QString>& parameters, bool refuseForeignFiles);
    void Repair(const QMap<QString, QString>& parameters);
    void RepairPass(const QMap<QString, QString>& parameters, const QString& installedFile);
    // The first entry of the installation folder that is not in place; empty
    // when none.
    QString FirstMissingEntry(const QMap<QString, QString>& parameters, const QString& installedFile) const;
    void Uninstall(const QMap<QString, QString>& parameters);

private:
    enum class LastInstall { None, Done, Undone };

    QString TargetFolderOf(const QMap<QString, QString>& parameters) const;
    void RemoveListed(const QString& listFile, const QString& folder) const;

    const QString archivePath;
    const QString installationFolder;
    const QList<DataModel::CheckSum> checksums;

    // What this unit's last Install did, for an Uninstall that undoes it.
    LastInstall lastInstall = LastInstall::None;
    std::unique_ptr<InstallJournal> journal;
    QString journalListFile;
};

QString ArchiveInstallUnit::ArchiveUnitImpl::TargetFolderOf(const QMap<QString, QString>& parameters) const
{
    const QString given = parameters.value(installDirParameter);
    const QString folder = given.isEmpty() ? installationFolder : given;
    if (folder.isEmpty()) {
        throw Core::ArgumentException("INSTALLDIR parameter is not provided.");
    }
    return folder;
}

void ArchiveInstallUnit::ArchiveUnitImpl::Install(const QMap<QString, QString>& parameters, bool refuseForeignFiles)
{
    // Until this install succeeds there is nothing of it to undo, and what an
    // earlier install left is not this one's to remove.
    lastInstall = LastInstall::Undone;
    journal.reset();

    const QString folder = CleanAbsolutePath(TargetFolderOf(parameters));
    const QString listFile = ListFileOf(parameters);
    const std::unique_ptr<Core::Archive::IArchive> handler =
        Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    // Opened and checked once: every read below goes to the bytes that
    // passed, even when the archive's owner rewrites it meanwhile.
    const std::unique_ptr<Core::Utils::CheckedPayload> checked =
        Core::Utils::CheckedPayload::Open(archivePath, checksums);
    if (!checked) {
        throw Core::DataIntegrityViolationException(
            QString("Failed to validate integrity of archive file %1, checksum is incorrect or file is missing.")
                .arg(archivePath));
    }
    const QString archive = checked->ReadPath();

    const QString list = CleanAbsolutePath(listFile);
    const QString installedFile = InstalledEntriesFileOf(list);
    // What the archive's entries are written to, noted in the journal, for
    // the folders' modes and the record of installed entries, before
    // anything of the entry is written.
    auto record = std::make_unique<InstallJournal>();
    QList<InstalledEntry> installed;
    ExistingFolderModes folderModes(folder);
    QSet<QString> targets;
    const auto noteEntry = [&](const QString& name) {
        const QString relative = RelativeEntryPath(name);
        if (!relative.isEmpty()) {
            const QString target = folder + '/' + relative;
            // Only what is there already can be a folder whose mode the
            // extraction must leave; the journal has just looked.
            if (record->NoteTarget(folder, target)) {
                folderModes.Note(target);
            }
            installed.append({name, target, QString()});
            targets.insert(target);
        }
    };
    const auto undo = [&](const QString& reason) {
        try {
            record->Undo();
        } catch (const Core::CoreException& e) {
            Log::LogError(e.GetReason());
            return QString("%1 Rolling back the extraction failed: %2").arg(reason, e.GetReason());
        }
        return reason;
    };
    const auto noteListFiles = [&] {
        const bool listed = record->NoteTarget(QFileInfo(list).path(), list);
        record->NoteTarget(QFileInfo(list).path(), installedFile);
        record->NoteTarget(QFileInfo(list).path(), CreatedFoldersFileOf(list));
        return listed;
    };

    // Most installs write only where nothing is yet. Then one pass over the
    // archive does: each path is noted and written down in the journal
    // right before it is written, so a kill leaves nothing unlisted. The
    // first entry that would replace something ends that pass, which is
    // undone; the archive is then read once before writing, so that what is
    // in the way is refused or saved before anything is written.
    record->NoteFolder(folder);
    folderModes.Note(folder);
    // An install over an earlier one (a repair without its record of
    // installed entries) keeps what that one made, and what other units
    // handed over to it.
    const bool installedBefore = noteListFiles();
    const std::optional<QSet<QString>> madeBefore =
        installedBefore ? LoadCreatedFolders(CreatedFoldersFileOf(list)) : std::nullopt;
    // Every entry is written from the installation folder as it is opened
    // once nothing more is to be noted before the extraction, one folder at
    // a time, never through a link: a folder another user moves or swaps for
    // a link meanwhile stops the run, and what it wrote goes wherever that
    // folder is now.
    std::optional<CopyFolders> copies;
    const auto extract = [&] {
        try {
            copies.emplace(folder, QString("the installation of %1").arg(archivePath));
        } catch (const Core::CoreException& e) {
            throw Core::IO::IOException(undo(e.GetReason()));
        }
        handler->SetFolderSource([&copies](const QString& target) { return copies->DescriptorOf(target); });
        handler->Extract(archive, folder);
        handler->SetFolderSource({});
        if (const CopyFolders::Change change = copies->FirstChange(); !change.folder.isEmpty()) {
            const QList<QString> created = record->Created();
            copies->RemoveCopies(created);
            handler->Rollback();
            const QString reason = copies->ChangedError(change).GetReason();
            const QString undone = undo(reason);
            copies->RemoveMadeFolders(created);
            throw Core::IO::IOException(undone);
        }
        folderModes.Restore(copies->Installation());
    };
    bool replaces = record->HasUnsavedReplaced();
    if (!replaces) {
        record->WriteCreatedAsNoted();
        handler->SetBeforeWrite([&](const QString& name) {
            noteEntry(name);
            replaces = record->HasUnsavedReplaced();
            return !replaces;
        });
        extract();
        handler->SetBeforeWrite({});
        if (replaces) {
            // The extraction removed what it created; so does the journal.
            record->Undo();
        }
    }
    if (replaces) {
        Log::LogInfo(QString("The extraction of %1 replaces files: the archive is read before it is written.")
                         .arg(archivePath));
        installed.clear();
        targets.clear();
        folderModes = ExistingFolderModes(folder);
        // Reading the archive once before writing tells what the extraction
        // will create and replace; an archive that cannot be read to its end
        // fails here, before anything is written.
        handler->ReadContent(archive);
        if (handler->GetStatus() != Core::ReturnCode::Success) {
            throw Core::IO::IOException(
                QString("Failed to extract files from %1: %2").arg(archivePath, handler->GetErrorMessage()));
        }
        record->NoteFolder(folder);
        folderModes.Note(folder);
        for (const QString& name : handler->GetFilesList()) {
            noteEntry(name);
        }
    }
    // The folders on the way that the archive has no entry for are recorded
    // too (without a name), for a repair that gives them their modes back.
    for (qsizetype i = 0, entries = installed.size(); i < entries; ++i) {
        for (QString parent = ParentOf(installed.at(i).target); IsBelow(folder, parent) && !targets.contains(parent);
             parent = ParentOf(parent)) {
            targets.insert(parent);
            installed.append({QString(), parent, QString()});
        }
    }
    if (replaces) {
        if (refuseForeignFiles) {
            QList<QString> paths;
            for (const InstalledEntry& entry : std::as_const(installed)) {
                paths.append(entry.target);
            }
            RefuseForeignFiles(folder, paths, PathsListedByOthers(ParentOf(ParentOf(list)), QString()));
        }
        noteListFiles();
        record->SaveReplaced();
        extract();
    }
    if (handler->GetStatus() != Core::ReturnCode::Success) {
        const QString reason =
            QString("Failed to extract files from %1: %2").arg(archivePath, handler->GetErrorMessage());
        Log::LogError(reason);
        handler->Rollback();
        throw Core::IO::IOException(undo(reason));
    }
    try {
        Core::Utils::StringList(handler->GetFilesList()).SaveToFile(listFile);
        // What each target holds now, for a repair that rewrites only what
        // is missing or changed.
        QHash<QString, Core::Archive::WrittenFileDigest> written;
        const QHash<QString, Core::Archive::WrittenFileDigest> digests = handler->GetWrittenFileDigests();
        for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
            written.insert(CleanAbsolutePath(it.key()), it.value());
        }
        RecordCurrentStates(installed, written);
        SaveInstalledEntries(installedFile, installed);
        // The folders this install made, for a removal that leaves the
        // ones that were there before.
        // The recorded states tell which targets are folders now; a path
        // the record does not hold is looked at.
        QHash<QString, bool> isFolder;
        for (const InstalledEntry& entry : std::as_const(installed)) {
            isFolder.insert(entry.target, entry.state == QLatin1String("D"));
        }
        QSet<QString> madeFolders;
        for (const QString& path : madeBefore.value_or(QSet<QString>())) {
            if (IsFolder(path)) {
                madeFolders.insert(path);
            }
        }
        for (const QString& path : record->Created()) {
            if (!IsBelow(folder, path)) {
                continue;
            }
            const auto known = isFolder.constFind(path);
            if (known != isFolder.cend() ? *known : IsFolder(path)) {
                madeFolders.insert(path);
            }
        }
        // An earlier install that kept no record takes every empty folder
        // at its removal, as it always did.
        if (QFileInfo::exists(listFile) && (madeBefore || !installedBefore)) {
            QList<QString> sorted(madeFolders.cbegin(), madeFolders.cend());
            std::sort(sorted.begin(), sorted.end());
            SaveCreatedFolders(CreatedFoldersFileOf(list), sorted);
        }
    } catch (const Core::CoreException& e) {
        throw Core::IO::IOException(undo(e.GetReason()));
    }
    journal = std::move(record);
    journalListFile = listFile;
    lastInstall = LastInstall::Done;
}

void ArchiveInstallUnit::ArchiveUnitImpl::Repair(const QMap<QString, QString>& parameters)
{
    const QString listFile = ListFileOf(parameters);
    const QString installedFile = InstalledEntriesFileOf(listFile);
    if (!QFileInfo::exists(installedFile)) {
        Log::LogInfo(
            QString("%1 does not exist: every file of %2 is extracted again.").arg(installedFile, archivePath));
        Install(parameters, false);
        return;
    }
    // A pass decides from what it finds before it changes anything: a link
    // put where a folder belongs shows what lies where it leads until the
    // pass replaced it by the folder. A second pass restores what the folder
    // then lacks; a listed entry still missing after it fails the repair.
    for (int pass = 1;; ++pass) {
        RepairPass(parameters, installedFile);
        const QString missing = FirstMissingEntry(parameters, installedFile);
        if (missing.isEmpty()) {
            return;
        }
        if (pass == 2) {
            throw Core::IO::IOException(
                QString("The repair of %1 leaves '%2' missing.").arg(archivePath, missing));
        }
        Log::LogInfo(QString("'%1' is missing after the repair; the installation is checked again.").arg(missing));
    }
}

QString ArchiveInstallUnit::ArchiveUnitImpl::FirstMissingEntry(const QMap<QString, QString>& parameters,
                                                               const QString& installedFile) const
{
    FolderContainment installation(CleanAbsolutePath(TargetFolderOf(parameters)));
    const QList<InstalledEntry> entries = LoadInstalledEntries(installedFile);
    const QList<bool> inPlace = EntriesInPlace(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // What a pass does not repair (outside the folder) is not asked for.
        if (!inPlace.at(i) && installation.Contains(entries.at(i).target)) {
            return entries.at(i).target;
        }
    }
    return QString();
}

void ArchiveInstallUnit::ArchiveUnitImpl::RepairPass(const QMap<QString, QString>& parameters,
                                                     const QString& installedFile)
{
    const QString folder = CleanAbsolutePath(TargetFolderOf(parameters));
    FolderContainment installation(folder);
    // Everything the pass changes is reached from the installation folder as
    // it was opened here, one folder at a time, never through a link; the
    // copies are dealt with in the folders they were written in.
    CopyFolders copies(folder, QString("the repair of %1").arg(archivePath));
    // Each file or link to restore is extracted beside its target and renamed
    // into place, so a kill never leaves a torn file; a missing folder is
    // made where it belongs. Intact entries are not touched. A second name of
    // a file (a hard link) is made again from the file's first name, which
    // is intact or restored first, and not extracted: the archive's link
    // entry can only be extracted together with its source.
    QMap<QString, QString> extraction;
    QList<std::pair<QString, const InstalledEntry*>> moves; // temporary -> its entry
    QList<const InstalledEntry*> extractedFolders;
    QList<std::pair<QString, QString>> hardLinks;
    const QList<InstalledEntry> entries = LoadInstalledEntries(installedFile);
    // The archive's check runs while the targets are checked; its answer is
    // needed only when something is to be extracted.
    std::future<std::unique_ptr<Core::Utils::CheckedPayload>> archiveIntact = std::async(
        std::launch::async, [this] { return Core::Utils::CheckedPayload::Open(archivePath, checksums); });
    // Folders get their modes back first: what lies in a folder that lost
    // its search or read bits cannot be checked.
    for (const InstalledEntry& entry : entries) {
        if (entry.state == QLatin1String("D") && IsFolder(entry.target) && installation.Contains(entry.target)) {
            RestoreModeAndOwnerIn(copies.HolderOf(entry.target), entry.target, entry);
        }
    }
    const QList<bool> inPlace = EntriesInPlace(entries);
    // A file or link where a folder belongs makes way for it before anything
    // below that folder is looked at.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const InstalledEntry& entry = entries.at(i);
        if (entry.state == QLatin1String("D") && !inPlace.at(i) && installation.Contains(entry.target)) {
            copies.RemoveNonFolder(entry.target);
        }
    }
    QHash<QString, bool> restoredFile; // target -> whether a new file is put there
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const InstalledEntry& entry = entries.at(i);
        if (!HardLinkSourceOf(entry.state).isEmpty()) {
            continue;
        }
        if (inPlace.at(i)) {
            restoredFile.insert(entry.target, false);
            continue;
        }
        if (!installation.Contains(entry.target)) {
            Log::LogWarning(QString("'%1' does not lie in the installation folder '%2' and is not repaired.")
                                .arg(entry.target, installation.Folder()));
            continue;
        }
        if (entry.state == QLatin1String("D")) {
            // A folder the archive has no entry for is made again.
            if (!entry.name.isEmpty()) {
                extraction.insert(entry.name, entry.target);
            } else {
                copies.MakeFolder(entry.target);
            }
            extractedFolders.append(&entry);
            continue;
        }
        if ((entry.state.startsWith("F:") || entry.state.startsWith("L:")) && HasState(entry.target, entry.state)) {
            // The content is intact; only the mode or the owner changed.
            Log::LogInfo(QString("'%1' gets its mode and owner back.").arg(entry.target));
            RestoreModeAndOwnerIn(copies.HolderOf(entry.target), entry.target, entry);
            restoredFile.insert(entry.target, false);
            continue;
        }
        const QString temporary = Core::IO::GetTmpFileName(entry.target);
        copies.RemoveNonFolder(temporary);
        extraction.insert(entry.name, temporary);
        moves.append({temporary, &entry});
        restoredFile.insert(entry.target, true);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const InstalledEntry& entry = entries.at(i);
        const QString source = HardLinkSourceOf(entry.state);
        if (source.isEmpty() || (inPlace.at(i) && !restoredFile.value(source, false))) {
            continue;
        }
        if (!restoredFile.contains(source) || !installation.Contains(entry.target)) {
            Log::LogWarning(QString("The hard link '%1' to '%2' cannot be made again in the installation folder '%3'.")
                                .arg(entry.target, source, installation.Folder()));
            continue;
        }
        hardLinks.append({source, entry.target});
    }
    if (extraction.isEmpty() && hardLinks.isEmpty() && extractedFolders.isEmpty()) {
        Log::LogInfo(QString("Every file of %1 is in place; nothing is extracted.").arg(archivePath));
        return;
    }
    Log::LogInfo(QString("%1 entries of %2 are missing or changed; they are extracted again.")
                     .arg(extraction.size() + hardLinks.size())
                     .arg(archivePath));
    // The copies this pass makes, removed from wherever they were written
    // when the pass fails.
    QList<QString> written;
    for (const auto& [temporary, entry] : std::as_const(moves)) {
        written.append(temporary);
    }
    for (const auto& [source, target] : std::as_const(hardLinks)) {
        written.append(Core::IO::GetTmpFileName(target));
    }
    try {
        if (!extraction.isEmpty()) {
            const std::unique_ptr<Core::Utils::CheckedPayload> checked = archiveIntact.get();
            if (!checked) {
                throw Core::DataIntegrityViolationException(
                    QString("Failed to validate integrity of archive file %1, checksum is incorrect or file is "
                            "missing.")
                        .arg(archivePath));
            }
            const std::unique_ptr<Core::Archive::IArchive> handler =
                Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
            // The folder each entry is written in is held from right before
            // the write; a way barred by then stops the extraction.
            handler->SetBeforeWrite([&extraction, &copies](const QString& name) {
                const auto target = extraction.constFind(name);
                return target == extraction.cend() || copies.HolderOf(target.value()).IsOpen();
            });
            // Each copy is made by its name in the folder held for it.
            handler->SetFolderSource([&copies](const QString& target) { return copies.DescriptorOf(target); });
            handler->ExtractFilesWithMapping(extraction, checked->ReadPath());
            handler->SetBeforeWrite({});
            handler->SetFolderSource({});
            if (const CopyFolders::Change change = copies.FirstChange(); !change.folder.isEmpty()) {
                copies.RemoveCopies(written);
                handler->Rollback();
                throw copies.ChangedError(change);
            }
            if (handler->GetStatus() != Core::ReturnCode::Success) {
                handler->Rollback();
                throw Core::IO::IOException(
                    QString("Failed to extract files from %1: %2").arg(archivePath, handler->GetErrorMessage()));
            }
        }
        for (const InstalledEntry* extracted : std::as_const(extractedFolders)) {
            RestoreModeAndOwnerIn(copies.HolderOf(extracted->target), extracted->target, *extracted);
        }
        for (const auto& [temporary, entry] : std::as_const(moves)) {
            // What another user put at the copy's name gets nothing of it.
            if (!copies.HoldsOwnCopy(temporary)) {
                throw copies.ReplacedCopyError(temporary);
            }
            RestoreModeAndOwnerIn(copies.HolderOf(temporary), temporary, *entry);
            // A folder where the file or link belongs is replaced by it.
            copies.RemoveFolderInTheWay(entry->target);
            copies.MoveIntoPlace(temporary, entry->target);
        }
        for (const auto& [source, target] : std::as_const(hardLinks)) {
            const QString temporary = Core::IO::GetTmpFileName(target);
            copies.RemoveNonFolder(temporary);
            copies.HardLink(source, temporary);
            copies.RemoveFolderInTheWay(target);
            copies.MoveIntoPlace(temporary, target);
        }
    } catch (const Core::CoreException&) {
        copies.RemoveCopies(written);
        throw;
    }
}

void ArchiveInstallUnit::ArchiveUnitImpl::Uninstall(const QMap<QString, QString>& parameters)
{
    const QString listFile = ListFileOf(parameters);
    const LastInstall last = std::exchange(lastInstall, LastInstall::None);
    if (last == LastInstall::Undone) {
        Log::LogInfo(QString("The last installation of %1 did not complete and was undone; nothing to remove.")
                         .arg(archivePath));
        return;
    }
    if (last == LastInstall::Done && journalListFile == listFile) {
        Log::LogInfo(QString("Undoing the installation of %1.").arg(archivePath));
        const std::unique_ptr<InstallJournal> record = std::move(journal);
        record->Undo();
        return;
    }
    journal.reset();

    RemoveListed(listFile, TargetFolderOf(parameters));
    const QString installedFile = InstalledEntriesFileOf(listFile);
    for (const QString& record : {installedFile, CreatedFoldersFileOf(listFile)}) {
        if (QFileInfo::exists(record) && !QFile::remove(record)) {
            Log::LogWarning(QString("Failed to remove %1").arg(record));
        }
    }
    if (!QFile::remove(listFile)) {
        Log::LogWarning(QString("Failed to remove %1").arg(listFile));
    }
    Core::IO::RemoveEmptyDirectoriesUp(QFileInfo(listFile).absolutePath());
}

void ArchiveInstallUnit::ArchiveUnitImpl::RemoveListed(const QString& listFile, const QString& folder) const
{
    Core::Utils::StringList listed;
    listed.LoadFromFile(listFile);
    FolderContainment installation(folder);
    // A list that names nothing of this folder belongs to another
    // installation: removing by it would delete nothing here and report
    // success while every file stays.
    const bool namesThisFolder =
        listed.isEmpty() || std::any_of(listed.cbegin(), listed.cend(), [&](const QString& entry) {
            return IsBelow(installation.Folder(), CleanAbsolutePath(entry));
        });
    if (!namesThisFolder) {
        throw Core::IO::IOException(
            QString("The file list '%1' names no file of the installation folder '%2'; nothing is removed.")
                .arg(listFile, installation.Folder()));
    }
    const QString cacheRoot = QFileInfo(QFileInfo(listFile).absolutePath()).absolutePath();
    const QSet<QString> listedElsewhere = PathsListedByOthers(cacheRoot, listFile);
    QList<QString> removed;
    for (const QString& entry : std::as_const(listed)) {
        const QString path = CleanAbsolutePath(entry);
        if (listedElsewhere.contains(path)) {
            Log::LogInfo(QString("'%1' is kept: another registered package lists it.").arg(path));
        } else if (installation.Contains(path)) {
            removed.append(path);
        } else {
            Log::LogWarning(QString("'%1' does not lie in the installation folder '%2' and is not removed.")
                                .arg(entry, installation.Folder()));
        }
    }
    removed += LeftTemporaries(removed);
    const QList<QString> left = Core::IO::RemoveFSEntriesOnOneMount(removed, installation.Folder());
    // Only folders the install made go, once empty; without a record of
    // them (an older install) every empty folder does.
    const std::optional<QSet<QString>> made = LoadCreatedFolders(CreatedFoldersFileOf(listFile));
    RemoveEmptyFolders({installation.Folder()}, removed, false, made ? &*made : nullptr);
    // The list file stays while anything listed is left, for a later removal.
    ThrowIfAnyRemains(left);
    if (made) {
        HandOverKeptFolders(CleanAbsolutePath(listFile), *made);
    }
}

ArchiveInstallUnit::ArchiveInstallUnit(const QString& archivePath, const QList<DataModel::CheckSum>& checksums,
                                       const QString& installationFolder)
    : impl(std::make_unique<ArchiveUnitImpl>(archivePath, checksums, installationFolder))
{
}

ArchiveInstallUnit::~ArchiveInstallUnit() = default;

void ArchiveInstallUnit::Install(const QMap<QString, QString>& parameters)
{
    impl->Install(parameters, true);
}

void ArchiveInstallUnit::Repair(const QMap<QString, QString>& parameters)
{
    impl->Repair(parameters);
}

void ArchiveInstallUnit::Uninstall(const QMap<QString, QString>& parameters)
{
    impl->Uninstall(parameters);
}

} // namespace ZolvaInstaller::InstallUnits
