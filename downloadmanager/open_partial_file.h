#pragma once

#include "core/io/folder_handle.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::DownloadManager {

// A download's part file ("<target>.part"), made new beside its target and
// used only through the descriptor and the folder it was made in: every
// range of the download writes through that descriptor, and the finished
// file is renamed over the target in that folder. A folder on the way
// swapped for a link, or the part file's name given to another file, while
// the download runs changes nothing of where its bytes go. The file is held
// under an exclusive lock (flock) from its making until it is closed, so runs
// sharing a folder never take each other's part file.
class OpenPartialFile {
public:
    // Makes the missing folders of `target` and a new part file of `size`
    // bytes beside it; whatever had the part file's name loses it first (a
    // link is never followed), unless it is the part file another run holds
    // locked: that one stays as it is. Empty, with `error` telling why (and
    // naming the file), when that fails.
    static std::shared_ptr<OpenPartialFile> Create(const QString& target, quint64 size, QString& error);
    // A new part file of `size` bytes for the same target, made in the
    // folder this one was made in (not looked up again by its path), for a
    // download that starts its file over.
    std::shared_ptr<OpenPartialFile> Renewed(quint64 size, QString& error) const;
    ~OpenPartialFile();
    OpenPartialFile(const OpenPartialFile&) = delete;
    OpenPartialFile& operator=(const OpenPartialFile&) = delete;

    int Descriptor() const { return descriptor; }
    QString Path() const { return folder.PathOf(partName); }

    // Whether the part file's name still holds this file.
    bool IsInPlace() const;
    // Renames the part file over the target in one step; a target that is
    // there and is not a regular file (a folder, a device) is refused. The
    // part file is removed when that fails, `error` telling why.
    bool Replace(QString& error) const;
    // Removes the part file, when its name still holds it.
    void Remove() const;

private:
    OpenPartialFile(IO::FolderHandle folder, QByteArray partName, QByteArray targetName, int descriptor);
    // Makes the part file `targetName`.part in `folder`.
    static std::shared_ptr<OpenPartialFile> MakeIn(IO::FolderHandle folder, const QByteArray& targetName,
                                                   quint64 size, QString& error);

    const IO::FolderHandle folder;
    const QByteArray partName;
    const QByteArray targetName;
    const int descriptor;
};

} // namespace ZolvaInstaller::Core::DownloadManager
