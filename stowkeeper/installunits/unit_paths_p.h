#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// The path made absolute (against the current folder) and cleaned of ".",
// ".." and doubled separators; links are not resolved.
QString CleanAbsolutePath(const QString& path);

// Whether the clean path lies below the clean folder (the folder itself is
// not below itself).
bool IsBelow(const QString& folder, const QString& path);

// Deletes the folders that hold the paths, and their parents, while they are
// empty folders (not links) below `folder`; `folder` itself stays.
void RemoveEmptyFoldersBelow(const QString& folder, const QList<QString>& paths);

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
