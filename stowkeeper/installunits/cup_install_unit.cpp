#include "stowkeeper/installunits/cup_install_unit.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/checksum_algorithm.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/checked_payload.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/file_list_manifest.h"
#include "datamodel/payload/check_sum.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/installunits/copy_folders_p.h"
#include "stowkeeper/installunits/file_list_loading.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/folder_handover_p.h"
#include "stowkeeper/installunits/foreign_files_p.h"
#include "stowkeeper/installunits/install_journal_p.h"
#include "stowkeeper/installunits/scratch_folder.h"
#include "stowkeeper/installunits/installed_entries_p.h"
#include "stowkeeper/installunits/unit_paths_p.h"
#include "stowkeeper/utils/string_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <system_error>

#include <fcntl.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

namespace fs = std::filesystem;
using Core::Log;

// One file of the file list with the path it is installed at.
struct ListedFile {
    QString entry;  // the name of its archive entry
    QString key;    // the folder-mapping key its name starts with
    QString target; // clean and absolute
    QList<DataModel::CheckSum> checksums;
};

// Whether what an extraction wrote at `path` is the file the signed list
// names: the SHA-256 taken as it was written when that is the checksum to
// verify, otherwise the file read again. A file listed without a checksum
// is not.
bool WrittenAsListed(const QHash<QString, Core::Archive::WrittenFileDigest>& written, const QString& path,
                     const ListedFile& file)
{
    if (file.checksums.isEmpty()) {
        return Core::Utils::VerifyRequiredChecksum(path, file.checksums);
    }
    const DataModel::CheckSum& chosen = Core::Utils::GetChecksumToVerify(file.checksums);
    const auto digest = written.constFind(path);
    if (chosen.GetAlgorithm() == Core::ChecksumAlgorithm::Sha256 && digest != written.cend()) {
        return Core::Utils::VerifyArrivedDigest(path, QByteArray::fromHex(digest->sha256.toLatin1()),
                                                chosen.GetValue());
    }
    return Core::Utils::VerifyRequiredChecksum(path, file.checksums);
}

enum class EntryKind { Missing, Folder, Link, File };

// The copies of `target` that a run killed while keeping it left: its
// partial file "<target>.part" and the staging files of that partial's copy
// ("<target>.part.<uuid>.part"). The back end's lock is held, so no other
// run is writing them.
void RemoveLeftPartialCopies(const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression left(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + "\\.part(\\.[0-9a-f]{8}-[0-9a-f-]{27}\\.part)?"));
    const QFileInfoList files = QDir(info.path()).entryInfoList({info.fileName() + ".part*"},
                                                                QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        if (!file.isSymLink() && left.match(file.fileName()).hasMatch() && QFile::remove(file.filePath())) {
            Log::LogInfo(QString("'%1', left by a run that was cut short, is removed.").arg(file.filePath()));
        }
    }
}

fs::path NativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

EntryKind KindOf(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(NativePath(path), error);
    if (error || !fs::exists(status)) {
        return EntryKind::Missing;
    }
    if (fs::is_symlink(status)) {
        return EntryKind::Link;
    }
    return fs::is_directory(status) ? EntryKind::Folder : EntryKind::File;
}

[[noreturn]] void Malformed(const QString& name, const QString& why)
{
    throw Core::MalformedPackageException(QString("Package is malformed: file name '%1' %2").arg(name, why));
}

QString ArchiveIntegrityMessage(const QString& archivePath)
{
    return QString("Failed to validate integrity of archive file %1, checksum is incorrect or file is missing.")
        .arg(archivePath);
}

} // namespace

class CupInstallUnit::CupUnitImpl {
public:
    CupUnitImpl(const QString& payloadFolder, const QString& archiveFileName,
                const QList<DataModel::CheckSum>& checksums,
                std::shared_ptr<MetaVariables::MetaVariablesManager> variables)
        : archivePath(QDir(payloadFolder).filePath(archiveFileName)), payloadFolder(payloadFolder),
          checksums(checksums), handler(Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive")),
          variables(std::move(variables))
    {
    }

    // A repair of the package's own files does not refuse what is in the
    // way: it is the package's.
    void Install(bool refuseForeignFiles);
    void Uninstall();

    // Reads the file list and resolves its folder mapping, once per unit.
    // `forRemoval`: the signed copy the install kept in the package's cache
    // folder is used when it is there (it names what was installed, and the
    // archive about to be removed is not read for it); otherwise the
    // archive's copy is taken only when the archive passes its checksums.
    // For an install, the archive's copy is taken: its signature alone vouches
    // for it and the archive is checked before anything else is extracted
    // from it. Copies the list to the package's cache folder, noting that in
    // `record` when given.
    void LoadFileListManifest(bool forRemoval, InstallJournal* record);
    // The target of a listed name; throws MalformedPackageException for a
    // name that does not lead into its mapped folder.
    ListedFile ResolveFileName(const DataModel::File& file) const;

private:
    enum class LastInstall { None, Done, Undone };

    const QList<ListedFile>& Files();
    QString MappedFolder(const QString& key) const { return mappedFolders.value(key); }
    // Throws MalformedPackageException for a target reached through a link
    // that leads out of its mapped folder.
    void CheckContainment(const QList<ListedFile>& files) const;
    // Makes the mapped folders that are missing through `copies`.
    void PrepareFolders(InstallJournal& record, CopyFolders& copies) const;
    // For a repair: a link or a file that stands where a folder of the
    // package belongs (below a mapped folder, on the way to a listed file)
    // is saved in the journal and replaced by the folder, so that the
    // package's files are put back where they belong instead of being
    // refused as leading out of their folder.
    void ReplaceLinkedFolders(const QList<ListedFile>& files, InstallJournal& record, CopyFolders& copies) const;
    void KeepCopy(const QString& from, const QString& cacheFolder, InstallJournal* record) const;
    // Throws MalformedPackageException for a resolved folder (by key) that
    // is not the installation folder or below it.
    void CheckMappedFolders(const QMap<QString, QString>& mapping, const QMap<QString, QString>& folders) const;
    void RunInstall(InstallJournal& record, bool refuseForeignFiles);
    // The list of installed targets kept in the package's cache folder for
    // the installation folder, so that removals of other packages keep the
    // files this one lists; empty without a cache folder.
    QString TargetsListFile() const;
    void SaveTargetsList(InstallJournal& record);
    // Writes the folders of the mapped folders that the install made (the
    // mapped folders themselves included) to `file`, for a removal that
    // leaves the ones that were there before. `files` are paths known to be
    // no folders (not looked at).
    void SaveMadeFolders(const InstallJournal& record, const QString& file, bool installedBefore,
                         const QSet<QString>& files) const;
    // Target -> the entry with its mode as installed, from the record kept
    // beside the targets list; empty when there is none.
    QHash<QString, InstalledEntry> RecordedModes() const;

    const QString archivePath;
    const QString payloadFolder;
    const QList<DataModel::CheckSum> checksums;
    const std::unique_ptr<Core::Archive::IArchive> handler;
    const std::shared_ptr<MetaVariables::MetaVariablesManager> variables;

    std::shared_ptr<DataModel::FileListManifest> fileList;
    // The file list's folder mapping, every value resolved.
    QMap<QString, QString> folderMapping;
    // The same folders, clean and absolute.
    QMap<QString, QString> mappedFolders;
    QList<ListedFile> files;
    bool filesResolved = false;

    // What this unit's last Install did, for an Uninstall that undoes it.
    LastInstall lastInstall = LastInstall::None;
    std::unique_ptr<InstallJournal> journal;
};

ListedFile CupInstallUnit::CupUnitImpl::ResolveFileName(const DataModel::File& file) const
{
    const QString entry = QDir(file.GetFileName()).path();
    if (entry.startsWith('/')) {
        Malformed(entry, "is absolute.");
    }
    const qsizetype slash = entry.indexOf('/');
    const QString key = slash < 0 ? entry : entry.left(slash);
    const auto folder = mappedFolders.constFind(key);
    if (folder == mappedFolders.cend()) {
        Malformed(entry, "does not start with a folder of the folder mapping.");
    }
    // The first part selects the folder as it is written; the rest is decoded
    // before it is checked, so an encoded "/" or "." cannot climb out.
    const QString decoded = slash < 0 ? QString() : QUrl::fromPercentEncoding(entry.mid(slash + 1).toUtf8());
    for (const QString& part : decoded.split('/')) {
        if (part.isEmpty() || part == "." || part == ".." || part.contains(QChar(0))) {
            Malformed(entry, "has an empty, \".\" or \"..\" part.");
        }
    }
    const QString target = folder.value() == "/" ? "/" + decoded : folder.value() + "/" + decoded;
    if (!IsBelow(folder.value(), CleanAbsolutePath(target))) {
        Malformed(entry, QString("leads out of its folder '%1'.").arg(folder.value()));
    }
    return {entry, key, target, file.GetCheckSums()};
}

const QList<ListedFile>& CupInstallUnit::CupUnitImpl::Files()
{
    if (filesResolved) {
        return files;
    }
    QList<ListedFile> resolved;
    QSet<QString> targets;
    for (const DataModel::File& file : fileList->GetFiles()) {
        resolved.append(ResolveFileName(file));
        targets.insert(resolved.last().target);
    }
    // A file never lies inside another listed file, nor inside the temporary
    // file of one, which may be a link the extraction made.
    QSet<QString> checked;
    for (const ListedFile& file : std::as_const(resolved)) {
        for (QString folder = ParentOf(file.target); folder != "/" && !checked.contains(folder);
             folder = ParentOf(folder)) {
            checked.insert(folder);
            if (targets.contains(folder) || (folder.endsWith(".tmp") && targets.contains(folder.chopped(4)))) {
                Malformed(file.entry, QString("lies inside '%1', which the file list names as a file.").arg(folder));
            }
        }
    }
    files = resolved;
    filesResolved = true;
    return files;
}

void CupInstallUnit::CupUnitImpl::CheckContainment(const QList<ListedFile>& listed) const
{
    std::map<QString, FolderContainment> containment;
    for (auto folder = mappedFolders.cbegin(); folder != mappedFolders.cend(); ++folder) {
        containment.emplace(folder.key(), FolderContainment(folder.value()));
    }
    for (const ListedFile& file : listed) {
        if (!containment.at(file.key).Contains(file.target)) {
            Malformed(file.entry, QString("leads out of its folder '%1'.").arg(MappedFolder(file.key)));
        }
    }
}

void CupInstallUnit::CupUnitImpl::LoadFileListManifest(bool forRemoval, InstallJournal* record)
{
    if (fileList) {
        return;
    }
    const QString cacheFolder = variables->GetValue(Core::unifiedPackagesCacheVariableName).toString();
    QList<QString> candidates;
    if (!cacheFolder.isEmpty()) {
        candidates.append(cacheFolder);
    }
    const bool cachedListKept =
        !cacheFolder.isEmpty() && QFileInfo::exists(QDir(cacheFolder).filePath(Core::fileListManifestFileName));

    // The list is taken out of the archive into a private folder of its own.
    std::unique_ptr<QTemporaryDir> scratch;
    if (QFileInfo::exists(archivePath) && !(forRemoval && cachedListKept)) {
        if (forRemoval && !Core::Utils::VerifyRequiredChecksum(archivePath, checksums)) {
            Log::LogError(ArchiveIntegrityMessage(archivePath));
        } else {
            const QString tempFolder = variables->GetValue(Core::tempFolderVariableName).toString();
            scratch =
                std::make_unique<QTemporaryDir>(Core::IO::JoinPath(ScratchFolder(tempFolder), "zolva-filelist-XXXXXX"));
            if (!scratch->isValid()) {
                Log::LogWarning(QString("Cannot create a private folder for the file list of %1: %2")
                                    .arg(archivePath, scratch->errorString()));
            } else {
                const QString listPath = QDir(scratch->path()).filePath(Core::fileListManifestFileName);
                handler->ExtractFilesWithMapping({{Core::fileListManifestFileName, listPath},
                                                  {Core::Utils::Signature::GetFileName(Core::fileListManifestFileName),
                                                   Core::Utils::Signature::GetFileName(listPath)}},
                                                 archivePath);
                if (handler->GetStatus() != Core::ReturnCode::Success) {
                    Log::LogWarning("Failed to extract filelist.json and it's signature from {}", archivePath);
                } else {
                    candidates = {scratch->path()};
                }
            }
        }
    }

    if (!candidates.isEmpty()) {
        const QString from = candidates.first();
        const QString path = QDir(from).filePath(Core::fileListManifestFileName);
        Log::LogInfo(QString("Try to load file list manifest '%1'.").arg(path));
        if (!QFileInfo::exists(path)) {
            throw Core::IO::FileNotFoundException(QString("Filelist manifest '%1' doesn't exist.").arg(path), path);
        }
        std::shared_ptr<DataModel::FileListManifest> loaded = LoadSignedFileListManifest(path);
        if (!loaded) {
            throw Core::CoreException(QString("Failed to load filelist manifest '%1'").arg(path));
        }
        QMap<QString, QString> resolved;
        QMap<QString, QString> folders;
        const QMap<QString, QString> mapping = loaded->GetFolderMapping();
        for (auto entry = mapping.cbegin(); entry != mapping.cend(); ++entry) {
            bool ok = false;
            const QString value = variables->ResolveAllNames(entry.value(), ok);
            if (!ok) {
                throw Core::CoreException(QString("Failed to resolve folderMapping variable: '%1'").arg(value));
            }
            resolved.insert(entry.key(), value);
            folders.insert(entry.key(), CleanAbsolutePath(QDir(value).path()));
        }
        CheckMappedFolders(mapping, folders);
        fileList = std::move(loaded);
        folderMapping = resolved;
        mappedFolders = folders;
        try {
            Files();
        } catch (const Core::CoreException&) {
            // A list with names that lead astray is neither kept nor used.
            fileList.reset();
            throw;
        }
        if (!cacheFolder.isEmpty() && from != cacheFolder) {
            KeepCopy(from, cacheFolder, record);
        }
    }
    scratch.reset();
    if (!fileList) {
        throw Core::CoreException("Cannot load unified package manifest file.");
    }
}

void CupInstallUnit::CupUnitImpl::CheckMappedFolders(const QMap<QString, QString>& mapping,
                                                     const QMap<QString, QString>& folders) const
{
    // Every mapped folder lies in the installation folder (or is it), links
    // on the way resolved: a package writes nowhere else.
    const QString installDir = variables->GetValue(Core::installDirVariableName).toString();
    std::optional<FolderContainment> installation;
    if (!installDir.isEmpty()) {
        installation.emplace(CleanAbsolutePath(installDir));
    }
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
        // A file put right into the mapped folder must lie inside: the
        // mapped folder is the installation folder or below it, and no link
        // on the way (the mapped folder itself included) leads out.
        if (!installation || !installation->Contains(folder.value() + "/" + Core::fileListManifestFileName)) {
            throw Core::MalformedPackageException(
                QString("Package is malformed: the folder mapping '%1' to '%2' leads out of the installation folder "
                        "'%3' (to '%4').")
                    .arg(folder.key(), mapping.value(folder.key()), installDir, folder.value()));
        }
    }
}

void CupInstallUnit::CupUnitImpl::KeepCopy(const QString& from, const QString& cacheFolder,
                                           InstallJournal* record) const
{
    const QString folder = CleanAbsolutePath(cacheFolder);
    if (record) {
        record->NoteFolder(folder);
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        Log::LogWarning(QString("CUP installation unable to create '%1'.").arg(cacheFolder));
        return;
    }
    const QString listName = Core::fileListManifestFileName;
    for (const QString& name : {listName, Core::Utils::Signature::GetFileName(listName)}) {
        const QString source = QDir(from).filePath(name);
        const QString target = QDir(folder).filePath(name);
        if (record) {
            record->NoteTarget(folder, target);
            record->SaveReplaced();
        }
        // The copy replaces the one before only once it is complete.
        RemoveLeftPartialCopies(target);
        const QString partial = target + ".part";
        bool copied = false;
        try {
            Core::IO::CopyFileQ(source, partial, true);
            copied = Core::IO::MoveFileEntry(partial, target);
        } catch (const Core::CoreException& e) {
            Log::LogWarning(e.GetReason());
        }
        if (!copied) {
            QFile::remove(partial);
            Core::IO::RemoveEmptyDirectoriesUp(folder);
            Log::LogWarning(QString("Failed to copy file from %1 to %2").arg(source, target));
            return;
        }
    }
}

void CupInstallUnit::CupUnitImpl::PrepareFolders(InstallJournal& record, CopyFolders& copies) const
{
    for (const QString& folder : mappedFolders) {
        const QString existing = Core::IO::GetExistingDir(folder);
        const QFileInfo info(existing);
        if (existing.isEmpty() || !info.isDir()) {
            throw Core::IO::IOException(QString("CUP cannot be install to '%1', because it is not a directory.")
                                            .arg(existing.isEmpty() ? folder : info.absoluteFilePath()));
        }
        if (!info.isWritable()) {
            throw Core::IO::IOException(QString("'%1' is not writable for current process. CUP cannot be installed.")
                                            .arg(info.absoluteFilePath()));
        }
        // Made from the installation folder as it is held, one folder at a
        // time, never through a link.
        if (!QFileInfo::exists(folder) && folder != copies.InstallationFolder()) {
            record.NoteFolder(folder);
            try {
                copies.MakeFolder(folder);
            } catch (const Core::IO::IOException& e) {
                if (const CopyFolders::Change change = copies.FirstChange(); !change.folder.isEmpty()) {
                    throw copies.ChangedError(change);
                }
                Log::LogWarning(QString("CUP installation unable to create directory '%1': %2")
                                    .arg(folder, e.GetReason()));
            }
        }
    }
}

void CupInstallUnit::CupUnitImpl::ReplaceLinkedFolders(const QList<ListedFile>& listed, InstallJournal& record,
                                                       CopyFolders& copies) const
{
    QSet<QString> checked;
    for (const ListedFile& file : listed) {
        const QString mapped = MappedFolder(file.key);
        QList<QString> way;
        for (QString folder = ParentOf(file.target); IsBelow(mapped, folder) && !checked.contains(folder);
             folder = ParentOf(folder)) {
            checked.insert(folder);
            way.prepend(folder);
        }
        // The outermost first: what lies below a link is looked at once the
        // link is gone.
        for (const QString& folder : std::as_const(way)) {
            const EntryKind kind = KindOf(folder);
            if (kind != EntryKind::Link && kind != EntryKind::File) {
                continue;
            }
            Log::LogInfo(QString("'%1' stands where a folder of %2 belongs; the repair puts the folder back.")
                             .arg(folder, archivePath));
            record.NoteTarget(mapped, folder);
            record.SaveReplaced();
            copies.RemoveNonFolder(folder);
            record.NoteFolder(folder);
            copies.MakeFolder(folder);
        }
    }
}

void CupInstallUnit::CupUnitImpl::RunInstall(InstallJournal& record, bool refuseForeignFiles)
{
    LoadFileListManifest(false, &record);
    const QList<ListedFile>& listed = Files();
    // Everything changed from the first change on is reached from the
    // installation folder as it is opened then, one folder at a time, never
    // through a link; the copies are dealt with in the folders they were
    // written in. An install opens it once nothing is in the way.
    const QString installation = CleanAbsolutePath(variables->GetValue(Core::installDirVariableName).toString());
    std::optional<CopyFolders> heldFolders;
    const auto holdFolders = [&] {
        if (!heldFolders) {
            if (!QFileInfo::exists(installation)) {
                record.NoteFolder(installation);
            }
            heldFolders.emplace(installation, QString(refuseForeignFiles ? "the installation of %1" : "the repair of %1")
                                                  .arg(archivePath));
        }
        return std::ref(*heldFolders);
    };
    if (!refuseForeignFiles) {
        ReplaceLinkedFolders(listed, record, holdFolders());
    }
    try {
        CheckContainment(listed);
    } catch (const Core::MalformedPackageException&) {
        // A folder the repair looked at and found in place that leads out
        // now was changed under the run.
        if (heldFolders) {
            if (const CopyFolders::Change change = heldFolders->FirstChange(); !change.folder.isEmpty()) {
                throw heldFolders->ChangedError(change);
            }
        }
        throw;
    }
    if (refuseForeignFiles) {
        QList<QString> targets;
        for (const ListedFile& file : listed) {
            targets.append(file.target);
        }
        const QString list = TargetsListFile();
        RefuseForeignFiles(variables->GetValue(Core::installDirVariableName).toString(), targets,
                           list.isEmpty() ? QSet<QString>()
                                          : PathsListedByOthers(ParentOf(ParentOf(CleanAbsolutePath(list))), QString()));
    }
    PrepareFolders(record, holdFolders());

    // Only what is missing or differs at its target is extracted, each file
    // to its temporary name first.
    QMap<QString, QString> extractionPlan;
    QMap<QString, const ListedFile*> movePlan;
    // A file whose folder is missing is missing too; each folder is looked
    // at once.
    QHash<QString, bool> folderExists;
    const auto mayExist = [&folderExists](const QString& path) {
        const QString folder = ParentOf(path);
        auto known = folderExists.find(folder);
        if (known == folderExists.end()) {
            known = folderExists.insert(folder, KindOf(folder) != EntryKind::Missing);
        }
        return known.value();
    };
    CopyFolders& copies = holdFolders();
    // The modes the files had when they were installed, when a list of them
    // is kept (a repair gives them back).
    const QHash<QString, InstalledEntry> recorded = RecordedModes();
    const auto restoreMode = [&recorded, &copies](const QString& path, const ListedFile& file) {
        const auto entry = recorded.constFind(file.target);
        if (entry != recorded.cend()) {
            RestoreModeAndOwnerIn(copies.HolderOf(path), path, entry.value());
        }
    };
    // Folders first: what lies in a folder that lost its search or read
    // bits cannot be checked.
    for (const InstalledEntry& entry : recorded) {
        if (entry.name.isEmpty() && KindOf(entry.target) == EntryKind::Folder &&
            IsBelow(installation, entry.target)) {
            RestoreModeAndOwnerIn(copies.HolderOf(entry.target), entry.target, entry);
        }
    }
    for (const ListedFile& file : listed) {
        if (mayExist(file.target) && KindOf(file.target) == EntryKind::File &&
            Core::Utils::VerifyRequiredChecksum(file.target, file.checksums)) {
            restoreMode(file.target, file);
            continue;
        }
        const QString temporary = Core::IO::GetTmpFileName(file.target);
        extractionPlan.insert(file.entry, temporary);
        movePlan.insert(temporary, &file);
    }
    if (extractionPlan.isEmpty()) {
        Log::LogInfo(QString("Every file of %1 is in place; nothing is extracted.").arg(archivePath));
        return;
    }
    // Opened and checked once; the extraction reads the bytes that passed.
    const std::unique_ptr<Core::Utils::CheckedPayload> checked =
        Core::Utils::CheckedPayload::Open(archivePath, checksums);
    if (!checked) {
        throw Core::DataIntegrityViolationException(ArchiveIntegrityMessage(archivePath));
    }

    QList<QString> inTheWay;
    QSet<QString> newTargets;
    for (auto planned = movePlan.cbegin(); planned != movePlan.cend(); ++planned) {
        const QString folder = MappedFolder(planned.value()->key);
        if (!record.NoteTarget(folder, planned.value()->target)) {
            newTargets.insert(planned.value()->target);
        }
        if (record.NoteTarget(folder, planned.key())) {
            inTheWay.append(planned.key());
        }
    }
    record.SaveReplaced();
    // Whatever lies at a temporary name goes first; a link there is removed
    // itself, never followed.
    for (const QString& temporary : std::as_const(inTheWay)) {
        if (KindOf(temporary) == EntryKind::Folder) {
            throw Core::IO::IOException(QString("Cannot extract to '%1': a folder is in the way.").arg(temporary));
        }
        copies.RemoveNonFolder(temporary);
    }

    // The folder each file is written in is held from right before the
    // write; a way barred by then stops the extraction.
    handler->SetBeforeWrite([&extractionPlan, &copies](const QString& name) {
        const auto temporary = extractionPlan.constFind(name);
        return temporary == extractionPlan.cend() || copies.HolderOf(temporary.value()).IsOpen();
    });
    // Each copy is made by its name in the folder held for it.
    handler->SetFolderSource([&copies](const QString& target) { return copies.DescriptorOf(target); });
    handler->ExtractFilesWithMapping(extractionPlan, checked->ReadPath());
    handler->SetBeforeWrite({});
    handler->SetFolderSource({});
    const QList<QString> temporaries = movePlan.keys();
    // A folder changed under the run: what the extraction wrote goes,
    // wherever that folder is now, with the folders it made, and the run
    // says which folder changed.
    const auto stopIfChanged = [&] {
        if (const CopyFolders::Change change = copies.FirstChange(); !change.folder.isEmpty()) {
            copies.RemoveCopies(temporaries);
            copies.RemoveMadeFolders(record.Created());
            handler->Rollback();
            throw copies.ChangedError(change);
        }
    };
    stopIfChanged();
    if (handler->GetStatus() != Core::ReturnCode::Success) {
        handler->Rollback();
        throw Core::IO::IOException(
            QString("Failed to extract files from %1: %2").arg(archivePath, handler->GetErrorMessage()));
    }
    // Every extracted file is the one the signed file list names, before any
    // of them is put in place: a member changed inside the archive fails the
    // unit, and nothing of it is installed.
    const QHash<QString, Core::Archive::WrittenFileDigest> written = handler->GetWrittenFileDigests();
    for (auto planned = movePlan.cbegin(); planned != movePlan.cend(); ++planned) {
        if (!WrittenAsListed(written, planned.key(), *planned.value())) {
            handler->Rollback();
            throw Core::DataIntegrityViolationException(
                QString("Failed to validate integrity of file '%1' of %2, checksum is incorrect or file is missing.")
                    .arg(planned.value()->entry, archivePath));
        }
    }

    std::map<QString, FolderContainment> containment;
    for (auto folder = mappedFolders.cbegin(); folder != mappedFolders.cend(); ++folder) {
        containment.emplace(folder.key(), FolderContainment(folder.value()));
    }
    for (auto planned = movePlan.cbegin(); planned != movePlan.cend(); ++planned) {
        const QString& temporary = planned.key();
        const ListedFile& file = *planned.value();
        if (!containment.at(file.key).Contains(file.target)) {
            // The names were checked before the extraction: a folder on the
            // way changed since.
            stopIfChanged();
            handler->Rollback();
            Malformed(file.entry, QString("leads out of its folder '%1'.").arg(MappedFolder(file.key)));
        }
        const Core::IO::FolderHandle& holder = copies.HolderOf(temporary);
        const QByteArray copyName = Core::IO::LastSegmentOf(temporary);
        const QByteArray targetName = Core::IO::LastSegmentOf(file.target);
        const std::optional<Core::IO::FolderEntry> copy = holder.Entry(copyName);
        // What another user put at the copy's name gets nothing of it.
        if (copy && !copies.HoldsOwnCopy(temporary)) {
            copies.RemoveCopies(temporaries);
            handler->Rollback();
            throw copies.ReplacedCopyError(temporary);
        }
        restoreMode(temporary, file);
        if (recorded.contains(file.target)) {
            // A folder where an installed file belongs is replaced by it; a
            // folder where no installation of this package put a file stays,
            // and the move fails.
            copies.RemoveFolderInTheWay(file.target);
        }
        // A new file is renamed into place at once, unless something came
        // to its name meanwhile; a file or link at a target is replaced.
        if (newTargets.contains(file.target) &&
            ::renameat2(holder.Descriptor(), copyName.constData(), holder.Descriptor(), targetName.constData(),
                        RENAME_NOREPLACE) == 0) {
            continue;
        }
        if (!holder.Rename(copyName, holder, targetName)) {
            const bool missing = !holder.Entry(copyName);
            copies.RemoveCopies(temporaries);
            handler->Rollback();
            if (missing) {
                throw Core::MalformedPackageException(QString("Package is malformed: %1 doesn't exist").arg(temporary));
            }
            throw Core::IO::IOException(QString("Failed to move tmpFile from %1 to %2").arg(temporary, file.target));
        }
    }
}

QString CupInstallUnit::CupUnitImpl::TargetsListFile() const
{
    const QString cacheFolder = variables->GetValue(Core::unifiedPackagesCacheVariableName).toString();
    if (cacheFolder.isEmpty()) {
        return QString();
    }
    return FileListCacheFor(cacheFolder, variables->GetValue(Core::installDirVariableName).toString());
}

void CupInstallUnit::CupUnitImpl::SaveTargetsList(InstallJournal& record)
{
    const QString list = TargetsListFile();
    if (list.isEmpty()) {
        return;
    }
    Core::Utils::StringList targets;
    // The listed files and their temporary names, which are no folders.
    QSet<QString> files;
    for (const ListedFile& file : Files()) {
        targets.append(file.target);
        files.insert(file.target);
        files.insert(Core::IO::GetTmpFileName(file.target));
    }
    const QString folder = CleanAbsolutePath(QFileInfo(list).path());
    const QString modes = InstalledEntriesFileOf(CleanAbsolutePath(list));
    const QString madeFolders = CreatedFoldersFileOf(CleanAbsolutePath(list));
    record.NoteFolder(folder);
    const bool installedBefore = record.NoteTarget(folder, CleanAbsolutePath(list));
    record.NoteTarget(folder, modes);
    record.NoteTarget(folder, madeFolders);
    record.SaveReplaced();
    targets.SaveToFile(list);
    SaveMadeFolders(record, madeFolders, installedBefore, files);
    // The content is checked against the signed file list; only the modes
    // and owners are kept, for a repair to give back.
    QList<InstalledEntry> installed;
    QSet<QString> folders;
    for (const ListedFile& file : Files()) {
        installed.append(ModeOnlyEntry(file.entry, file.target));
        // The folders on the way below the mapped folder, each once.
        const QString mapped = MappedFolder(file.key);
        for (QString parent = ParentOf(file.target); IsBelow(mapped, parent) && !folders.contains(parent);
             parent = ParentOf(parent)) {
            folders.insert(parent);
            installed.append(ModeOnlyEntry(QString(), parent));
        }
    }
    installed.removeIf([](const InstalledEntry& entry) { return entry.mode < 0; });
    SaveInstalledEntries(modes, installed);
}

void CupInstallUnit::CupUnitImpl::SaveMadeFolders(const InstallJournal& record, const QString& file,
                                                  bool installedBefore, const QSet<QString>& files) const
{
    // A repair adds what it made to what the first install made; an install
    // of an older kind kept no such record, and its removal takes every
    // empty folder as it always did.
    std::optional<QSet<QString>> made = LoadCreatedFolders(file);
    if (!made && installedBefore) {
        return;
    }
    QSet<QString> folders = made.value_or(QSet<QString>());
    for (const QString& path : record.Created()) {
        if (files.contains(path)) {
            continue;
        }
        const bool mapped = std::any_of(mappedFolders.cbegin(), mappedFolders.cend(), [&](const QString& folder) {
            return folder == path || IsBelow(folder, path);
        });
        if (mapped && KindOf(path) == EntryKind::Folder) {
            folders.insert(path);
        }
    }
    QList<QString> sorted(folders.cbegin(), folders.cend());
    std::sort(sorted.begin(), sorted.end());
    SaveCreatedFolders(file, sorted);
}

QHash<QString, InstalledEntry> CupInstallUnit::CupUnitImpl::RecordedModes() const
{
    QHash<QString, InstalledEntry> byTarget;
    const QString list = TargetsListFile();
    const QString modes = list.isEmpty() ? QString() : InstalledEntriesFileOf(list);
    if (modes.isEmpty() || !QFileInfo::exists(modes)) {
        return byTarget;
    }
    try {
        for (const InstalledEntry& entry : LoadInstalledEntries(modes)) {
            byTarget.insert(entry.target, entry);
        }
    } catch (const Core::CoreException& e) {
        Log::LogWarning(QString("The modes of the installed files are not known: %1").arg(e.GetReason()));
    }
    return byTarget;
}

void CupInstallUnit::CupUnitImpl::Install(bool refuseForeignFiles)
{
    Log::LogInfo("Installation of unified package.");
    if (!variables) {
        throw Core::ArgumentException("Passed unified package variables is nullptr");
    }
    if (!QFileInfo::exists(archivePath)) {
        throw Core::IO::FileNotFoundException(
            QString("Unified package archive \"%1\" doesn't exist, it is required for installation.").arg(archivePath),
            archivePath);
    }
    // Until this install succeeds there is nothing of it to undo, and what an
    // earlier install left is not this one's to remove.
    lastInstall = LastInstall::Undone;
    journal.reset();
    auto record = std::make_unique<InstallJournal>();
    try {
        RunInstall(*record, refuseForeignFiles);
        SaveTargetsList(*record);
    } catch (const Core::CoreException&) {
        try {
            record->Undo();
        } catch (const Core::CoreException& e) {
            Log::LogError(
                QString("Rolling back the failed installation of %1 failed: %2").arg(archivePath, e.GetReason()));
        }
        throw;
    }
    journal = std::move(record);
    lastInstall = LastInstall::Done;
}

void CupInstallUnit::CupUnitImpl::Uninstall()
{
    if (!variables) {
        throw Core::ArgumentException("Passed unified package variables is nullptr");
    }
    const LastInstall last = std::exchange(lastInstall, LastInstall::None);
    if (last == LastInstall::Undone) {
        Log::LogInfo(QString("The last installation of %1 did not complete and was undone; nothing to remove.")
                         .arg(archivePath));
        return;
    }
    if (last == LastInstall::Done) {
        Log::LogInfo(QString("Undoing the installation of %1.").arg(archivePath));
        const std::unique_ptr<InstallJournal> record = std::move(journal);
        record->Undo();
        return;
    }

    LoadFileListManifest(true, nullptr);
    const QList<ListedFile>& listed = Files();
    std::map<QString, FolderContainment> containment;
    for (auto folder = mappedFolders.cbegin(); folder != mappedFolders.cend(); ++folder) {
        containment.emplace(folder.key(), FolderContainment(folder.value()));
    }
    const QString targetsList = TargetsListFile();
    const QSet<QString> listedElsewhere =
        targetsList.isEmpty()
            ? QSet<QString>()
            : PathsListedByOthers(QFileInfo(QFileInfo(targetsList).absolutePath()).absolutePath(), targetsList);
    // The entries of each mapped folder, removed below that folder.
    std::map<QString, QList<QString>> byFolder;
    for (const ListedFile& file : listed) {
        if (listedElsewhere.contains(file.target)) {
            Log::LogInfo(QString("'%1' is kept: another registered package lists it.").arg(file.target));
        } else if (FolderContainment& folder = containment.at(file.key); folder.Contains(file.target)) {
            byFolder[folder.Folder()].append(file.target);
        } else {
            Log::LogWarning(QString("'%1' does not lie in the folder '%2' and is not removed.")
                                .arg(file.target, MappedFolder(file.key)));
        }
    }
    QList<QString> removed;
    QList<QString> left;
    for (auto& [folder, entries] : byFolder) {
        entries += LeftTemporaries(entries);
        left += Core::IO::RemoveFSEntriesOnOneMount(entries, folder);
        removed += entries;
    }
    // Only folders the install made go, once empty, the mapped folders
    // included; without a record of them (an older install) every empty one
    // does.
    const std::optional<QSet<QString>> made =
        targetsList.isEmpty() ? std::nullopt : LoadCreatedFolders(CreatedFoldersFileOf(targetsList));
    RemoveEmptyFolders(mappedFolders.values(), removed, true, made ? &*made : nullptr);
    ThrowIfAnyRemains(left);
    if (targetsList.isEmpty()) {
        return;
    }
    if (made) {
        HandOverKeptFolders(CleanAbsolutePath(targetsList), *made);
    }
    for (const QString& kept : {targetsList, InstalledEntriesFileOf(targetsList), CreatedFoldersFileOf(targetsList)}) {
        if (QFileInfo::exists(kept) && !QFile::remove(kept)) {
            Log::LogWarning(QString("Failed to remove %1").arg(kept));
        }
    }
}

CupInstallUnit::CupInstallUnit(const QString& payloadFolder, const QString& archiveFileName,
                               const QList<DataModel::CheckSum>& checksums,
                               std::shared_ptr<MetaVariables::MetaVariablesManager> variables)
    : impl(std::make_unique<CupUnitImpl>(payloadFolder, archiveFileName, checksums, std::move(variables)))
{
}

CupInstallUnit::~CupInstallUnit() = default;

void CupInstallUnit::Install(const QMap<QString, QString>&)
{
    impl->Install(true);
}

void CupInstallUnit::Repair(const QMap<QString, QString>&)
{
    impl->Install(false);
}

void CupInstallUnit::Uninstall(const QMap<QString, QString>&)
{
    impl->Uninstall();
}

} // namespace ZolvaInstaller::InstallUnits
