#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class QTemporaryDir;

namespace ZolvaInstaller::Core::Utils {
class BackupManager;
}

namespace ZolvaInstaller::InstallUnits {

// What one installation changes on disk, noted before it writes, so that
// undoing it deletes only what it created and puts back what it replaced.
//
// Before writing, the installation notes every path it will write together
// with the folder that holds it. Missing paths and missing folders on the way
// are remembered as created; an existing file or link at the path, or in
// place of one of its folders below the holding folder, is saved by
// SaveReplaced (through the backup manager) into a private folder in the
// scratch folder (scratch_folder.h).
// The saved copies go with the journal. Each backup is written down beside
// it, and so is the list of the paths the installation creates; once all are
// complete the installing package is named (scratch_folder.h), so that the
// next run can remove what a killed installation created and put back what
// it replaced. In WriteCreatedAsNoted mode the package is named first and
// each created path is added to the list as it is noted, before it is
// written; a kill then leaves at most the last line cut short, which the
// next run ignores (the path it named was not written yet).
class InstallJournal {
public:
    InstallJournal();
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // `path` lies inside `folder` (both absolute and clean) and is about to
    // be written. Returns whether anything is at `path` now.
    bool NoteTarget(const QString& folder, const QString& path);
    // `path` is a folder about to be created with its missing parents.
    void NoteFolder(const QString& path);
    // Copies every noted entry that will be replaced and is not saved yet,
    // and writes down the paths noted as created. Throws
    // Core::IO::IOException when a copy cannot be made; nothing is written
    // then.
    void SaveReplaced();
    // Runs SaveReplaced, and from then on writes down each path noted as
    // created before NoteTarget or NoteFolder returns, so that the path may
    // be written right after its note. Throws Core::IO::IOException when the
    // list cannot be written.
    void WriteCreatedAsNoted();
    // The paths noted as created (missing when noted), folders included.
    const QList<QString>& Created() const { return created; }
    // Whether an entry noted as replaced is not saved yet.
    bool HasUnsavedReplaced() const { return !toSave.isEmpty(); }
    // Deletes the files and links that were created, then the created
    // folders that are empty, and puts the saved entries back. Goes on past
    // failures and throws Core::IO::IOException at the end when an entry
    // could not be put back. The journal is empty afterwards.
    void Undo();

    // Removes what a killed installation created and puts back what it
    // replaced, from the backup folder it left in the scratch folder: only
    // when the backup was complete (it names the installing package) and
    // that package is not registered.
    // Anything else is left for the caller to remove.
    static void RestoreLeftBackup(const QString& backupFolder,
                                  const std::function<bool(const QStringList&)>& isRegistered);

private:
    bool NoteTargetOnly(const QString& folder, const QString& path);
    // SaveReplaced; with `evenUnchanged` the backup folder and its files are
    // written even when nothing new was noted.
    void Save(bool evenUnchanged);
    void NoteMissing(const QString& path);
    // In WriteCreatedAsNoted mode, adds what was noted as created since to
    // the list in the backup folder.
    void AppendCreated();
    void NoteReplaced(const QString& folder, const QString& path);

    // Paths that did not exist when noted, in the order noted.
    QList<QString> created;
    // Those of them made as folders (the folders on the way to a path, and
    // the folders noted as such).
    QSet<QString> createdFolders;
    // How many of them the list in the backup folder holds.
    qsizetype writtenCreated = 0;
    // Created path -> the line naming the folder that existed where its
    // chain of created entries starts (device, inode and path), and the last
    // such line the list holds.
    QHash<QString, QByteArray> anchorLines;
    QByteArray lastWrittenAnchor;
    QSet<QString> noted;
    // Folders known to exist already.
    QSet<QString> existingFolders;
    // Holding folder -> entries inside it (relative) still to be saved.
    QMap<QString, QList<QString>> toSave;
    // Every entry saved or to be saved (absolute).
    QList<QString> replaced;
    QSet<QString> replacedSet;
    std::unique_ptr<QTemporaryDir> backupRoot;
    // The list of created paths, open for adding, in WriteCreatedAsNoted mode.
    std::unique_ptr<QFile> createdList;
    // Each backup with the folder it saved entries of.
    struct SavedEntries {
        QString folder;
        std::unique_ptr<Core::Utils::BackupManager> backup;
    };
    std::vector<SavedEntries> backups;
};

} // namespace ZolvaInstaller::InstallUnits
