#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The note, in a product's folder of the installer cache, that an install of
// that product made its installation folder. A removal of the product takes
// the installation folder (once empty) only when the note names it: a folder
// that was there before the first install, empty or not, is the user's and
// stays.
//
// The note is written before the folder is made and survives until the
// product's cache folder goes with its removal (or the first install is
// rolled back), so that a run cut short after making the folder leaves it
// known as made to the next run. It holds the folder's path and nothing else.
class MadeInstallFolderNote {
public:
    // The note's file name in the product's cache folder.
    static const QString fileName;
    // The variable of a product's package that names the installation folder
    // made when the location was set, before the run at hand (the window and
    // the silent mode both make it then); never recorded.
    static const QString chosenFolderVariableName;

    explicit MadeInstallFolderNote(const QString& productCacheFolder);

    // Writes the note that `installDir` was made (making the cache folder
    // when it is missing), durably, replacing any earlier note. False, with
    // a warning logged, when it cannot.
    bool Record(const QString& installDir) const;

    // The folder the note names, cleaned; empty when there is no readable
    // note.
    QString Read() const;

    // Whether the note names `installDir`.
    bool Names(const QString& installDir) const;

    // Removes the note and what a write of it cut short left, then the
    // cache folder if that left it empty and `removeEmptyFolder` is set.
    void Forget(bool removeEmptyFolder) const;

    // Removes what a write of the note cut short left (its temporary copy).
    // A run that keeps the note as it is calls this; one that writes it
    // again needs not.
    void RemoveAbandonedWrites() const;

    QString Path() const;

private:
    QString folder;
};

} // namespace ZolvaInstaller::InstallClient
