#pragma once

#include "core/io/folder_handle.h"
#include "core/io/io_exception.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <map>

namespace ZolvaInstaller::InstallUnits {

// The folders an extraction writes new copies into below an installation
// folder. The installation folder is opened once, as its path names it (the
// user may install through a link); every folder below it is reached from
// there one folder at a time, never through a link, and held open from the
// moment it is first needed (right before the extraction writes into it).
// What is then done with a copy (its mode, its move into place) is done in
// the folder it was written in. A folder another user changes under the run
// (swapped for a link or for another folder, or moved away) is told, and the
// copies are removed from the folder they were written in, wherever it was
// moved, never what someone else put at their names.
class CopyFolders {
public:
    // `operation` names the run for messages ("the repair of <archive>").
    // A missing installation folder is made; throws Core::IO::IOException
    // when it cannot be opened.
    CopyFolders(const QString& installationFolder, const QString& operation);

    const QString& InstallationFolder() const { return installationPath; }
    // The installation folder as it was opened.
    const Core::IO::FolderHandle& Installation() const { return held.at(QString()); }

    // The held folder that holds `path` (clean and absolute, below the
    // installation folder, or a name right in it), opened when first asked
    // for; folders missing on the way are made as the extraction makes
    // them (0777 less the file-creation mask).
    // Not open when the way is barred (errno tells why): by a link where a
    // folder belongs, say.
    const Core::IO::FolderHandle& HolderOf(const QString& path);

    // The first folder, from the installation folder down, that is no
    // longer the folder held by its path: with the path, what is there now.
    // Empty when every held folder is still where it was met.
    struct Change {
        QString folder;
        QString now;
    };
    Change FirstChange() const;
    // The error that tells of the change, logged.
    [[nodiscard]] Core::IO::IOException ChangedError(const Change& change) const;

    // The error that tells that the copy at `path` is not the one this run
    // wrote (another user put something at its name), logged.
    [[nodiscard]] Core::IO::IOException ReplacedCopyError(const QString& path) const;

    // Whether what is at `path` in its held folder is a file or link this
    // process made (owned by its user), not one another user put there.
    bool HoldsOwnCopy(const QString& path);

    // Removes the files and links of this process's user at the paths, from
    // their held folders and from the folders the paths reach now (never
    // through a link); what another user owns stays.
    void RemoveCopies(const QList<QString>& paths);
    // Removes the held folders among `paths` (the folders this run made)
    // that are empty, deepest first, under whatever name the folder that
    // holds each gives them now; one moved to another folder stays.
    void RemoveMadeFolders(const QList<QString>& paths);
    // The held folder's descriptor for the folder that holds `path`, for an
    // extraction (-1 with errno set when the way is barred).
    int DescriptorOf(const QString& path) { return HolderOf(path).Descriptor(); }

    // Removes the file or link at `path` (never followed); a folder stays.
    void RemoveNonFolder(const QString& path);
    // Makes the folder at `path` when it is missing. Throws
    // Core::IO::IOException.
    void MakeFolder(const QString& path);
    // Removes a folder, with all it holds, that stands at `path` where a
    // file or link belongs; links inside it are removed, never followed.
    // Throws Core::IO::IOException when it cannot be removed.
    void RemoveFolderInTheWay(const QString& path);
    // Renames the copy at `temporary` over `target` (both in one folder);
    // the copy goes when that fails. Throws Core::IO::IOException.
    void MoveIntoPlace(const QString& temporary, const QString& target);
    // Makes `link` a second name of the file at `source`. Throws
    // Core::IO::IOException.
    void HardLink(const QString& source, const QString& link);

private:
    // The folder that holds `path`, relative to the installation folder
    // ("" for the installation folder itself).
    QString RelativeFolderOf(const QString& path) const;
    const Core::IO::FolderHandle& Held(const QString& relative);

    QString installationPath;
    QString operation;
    Core::IO::FolderHandle installation;
    // By relative path.
    std::map<QString, Core::IO::FolderHandle> held;
    // The folders (relative paths) whose way was barred when they were
    // asked for, and the handle that tells why.
    QSet<QString> barred;
    Core::IO::FolderHandle barredHandle;
};

} // namespace ZolvaInstaller::InstallUnits
