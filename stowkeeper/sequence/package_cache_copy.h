#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Copies files of a package from its source folder into its cache folder and
// takes back exactly the files it made: the cache folder may hold files that
// other steps wrote (the units' file lists) and still need, and the files of
// another installation of the package, which its removal and repair read.
class PackageCacheCopy {
public:
    PackageCacheCopy() = default;

    // Names are relative to both folders and must stay inside them: an
    // absolute name, one with a ".." part or an empty one is refused with
    // CoreException before anything is copied. Each file replaces an existing
    // one in one step (the package's own file again), and the replacement is
    // no file this copy made. A failing copy throws the copy's exception and
    // leaves what was at its name; the files made before it stay recorded for
    // Undo.
    void Copy(const QString& sourceFolder, const QString& targetFolder, const QList<QString>& names);

    // Deletes the files this object made, in reverse order, then the target
    // folder when that left it empty. Returns false when a copied
    // file could not be deleted. Never throws.
    bool Undo();

    const QList<QString>& Copied() const { return copied; }

private:
    QString target;
    QList<QString> copied;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
