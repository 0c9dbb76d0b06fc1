#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// The path made absolute (against the current folder) and cleaned of ".",
// ".." and doubled separators; links are not resolved.
QString CleanAbsolutePath(const QString& path);

// Whether the clean path lies below the clean folder (the folder itself is
// not below itself).
bool IsBelow(const QString& folder, const QString& path);

// The folder that holds the clean absolute path ("/" for a path right below
// the root).
QString ParentOf(const QString& path);

// Whether a folder is at the path (a link to one is not).
bool IsFolder(const QString& path);

// Deletes the folder that holds each path, and its parents, while they are
// empty folders (not links) below one of the bounds; a bound itself goes too
// when `boundsToo` is set (after the paths, deepest first). Nothing above the
// bounds is touched. Bounds and paths must be clean and absolute.
// With `madeByInstall`, only the folders it holds are removed (the climb
// stops at the first other folder). A folder something is mounted on, and
// what lies below one, stays: what the mount shows is not the
// installation's.
void RemoveEmptyFolders(const QList<QString>& bounds, const QList<QString>& paths, bool boundsToo,
                        const QSet<QString>* madeByInstall = nullptr);

// After a removal: throws IOException naming how many of the files and links
// among `paths` are still there, and the first of them, so a removal that
// could not delete everything is never taken for a finished one. Folders are
// not counted (one may rightly keep what the package did not put there).
void ThrowIfAnyRemains(const QList<QString>& paths);

// The files and links at the temporary names ("<target>.tmp") of the targets,
// where an install or repair cut short leaves its copies: a removal takes
// them with the targets.
QList<QString> LeftTemporaries(const QList<QString>& targets);

// Removes a folder, with all it holds, that stands where a file or link
// belongs; links inside it are removed, never followed. Nothing happens when
// no folder is there. Throws Core::IO::IOException when it cannot be removed.
void RemoveFolderInTheWay(const QString& path);

// Removes a file or link (never followed) at the path; a folder stays.
void RemoveNonFolder(const QString& path);

// Tells whether paths lie below one folder also on disk: the path must be
// below the folder by name, and the folder that holds it, with every link on
// the way resolved, must be the folder or lie below it. So an entry reached
// through a link that leads out of the folder is not below it. The answer
// for each holding folder is kept.
class FolderContainment {
public:
    explicit FolderContainment(const QString& folder);

    const QString& Folder() const { return folder; }
    // `path` must be clean and absolute.
    bool Contains(const QString& path);

private:
    QString folder;
    QString resolvedFolder;
    QHash<QString, bool> parents;
};

} // namespace ZolvaInstaller::InstallUnits
