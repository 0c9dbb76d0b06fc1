#pragma once

#include "core/archive/i_archive.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

struct archive;

namespace ZolvaInstaller::Core::Archive {

class ArchiveIterator;
class BackgroundDigests;
class CreationRecord;
class FolderFixups;
}  // namespace ZolvaInstaller::Core::Archive

namespace ZolvaInstaller::Core::Platform {
class ThreadWorkingFolder;
}  // namespace ZolvaInstaller::Core::Platform

namespace ZolvaInstaller::Core::Archive {

// One pass of an archive file over the disk: writes the entries that the
// filter asks for (every entry when it is empty) and notes what it wrote.
//
// The filter maps entry names to target paths; an empty target, and every
// entry of an unfiltered pass, is derived from the destination folder and the
// entry's name. Derived targets never leave the destination: absolute names,
// names with a ".." segment, paths through a link the archive made, and hard
// links to anything outside are refused, and so are devices, FIFOs and
// sockets. A refusal ends the pass like a failed write.
class DiskExtraction {
public:
    // Between entries: asked whether to stop, and told of each written entry
    // with its size.
    struct Notifier {
        std::function<bool()> isInterrupted;
        std::function<void(const QString& target, unsigned int size)> progress;
    };

    // `destination` must exist; when empty, derived targets land in the
    // current folder and hard links must name an entry this pass wrote.
    DiskExtraction(QMap<QString, QString> filter, const QString& destination, CreationRecord& record);

    // Throws CoreException when an entry cannot be read, written or is
    // refused; what was written until then stays listed.
    void Run(const QString& archivePath, const Notifier* notifier);
    // Called with each entry's name before anything of it is written; false
    // stops the pass there (see IArchive::SetBeforeWrite).
    void SetBeforeWrite(std::function<bool(const QString& name)> hook) { beforeWrite = std::move(hook); }
    // The folder each entry is written in (see IArchive::SetFolderSource).
    void SetFolderSource(std::function<int(const QString& target)> source) { folderSource = std::move(source); }

    // Targets written, in archive order (a target whose write failed
    // included).
    const QList<QString>& Written() const { return written; }
    // The size and SHA-256 (hex) of each regular file this pass wrote, by
    // target, computed from the data as it was written.
    const QHash<QString, WrittenFileDigest>& Digests() const { return digests; }
    // True when every requested entry was found (always for no filter).
    bool FoundAllRequested() const { return filter.isEmpty(); }
    // True when the before-write function stopped the pass.
    bool Stopped() const { return stopped; }

private:
    struct Target {
        QString listed;  // as reported to the caller
        QString onDisk;  // absolute, no links above it
        QString forWriter;  // what libarchive is given: onDisk, or relative to the working folder
    };

    Target TargetFor(const ArchiveIterator& entry, const QString& name, const QString& mapped) const;
    // The deepest existing folder (links resolved) that holds every target
    // of a pass whose targets are all mapped; empty otherwise.
    QString FolderOfMappedTargets() const;
    QString HardlinkTargetFor(const QString& name, const QString& link) const;
    void WriteEntry(const ArchiveIterator& entry, archive* writer, const QString& name, const QString& mapped,
                    const Notifier* notifier);
    // With a folder source: the folder given for `target` (listed), entered
    // by the extracting thread; throws a refusal when there is none.
    int EnterHeldFolder(const QString& target);
    // A hard link entry made in the folder given for its target, from its
    // source in the folder given for that.
    void LinkInHeldFolders(const ArchiveIterator& entry, const QString& name, const Target& target, int folder);

    QMap<QString, QString> filter;
    const bool withoutDestination;
    const QDir base;
    const QString canonicalBase;
    CreationRecord& record;
    QList<QString> written;
    QMap<QString, QString> writtenByName;
    QHash<QString, WrittenFileDigest> digests;

    // Each written entry in turn, with the number of its digest among the
    // pass's background hashing (none for other than regular files).
    struct PendingDigest {
        QString target;
        qint64 size;
        std::size_t number;
    };
    // Puts the digests of the pending entries into `digests`, in turn.
    void SettleDigests(BackgroundDigests& hashes);
    BackgroundDigests* hashing = nullptr;
    FolderFixups* folderFixups = nullptr;
    std::function<bool(const QString& name)> beforeWrite;
    std::function<int(const QString& target)> folderSource;
    // The extracting thread's working folder while a pass with a folder
    // source runs: the folder of the entry being written.
    Platform::ThreadWorkingFolder* entryFolder = nullptr;
    // The folder source's descriptor the thread works in now; -1 for none.
    int enteredFolder = -1;
    // With a folder source: the clean target of each entry written, by name.
    QHash<QString, QString> heldTargetByName;
    bool stopped = false;
    // Whether libarchive is given names relative to the destination, the
    // extracting thread's working folder during the pass.
    bool namesRelative = false;
    // The working folder of a mapped pass, while it is entered: mapped
    // targets reach libarchive relative to it.
    QString mappedFolder;
    // The folders of mapped targets with their links resolved, by folder:
    // each resolved once in a pass. A link the pass itself writes is then
    // never resolved away: libarchive refuses a later target through it.
    mutable QHash<QString, QString> resolvedFolders;
    QList<PendingDigest> pendingDigests;
};

}  // namespace ZolvaInstaller::Core::Archive
