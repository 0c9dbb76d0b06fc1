#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The folder "logs" of an installation, which holds the copies of the user
// logs of the runs on that product. The installation folder is taken as
// given (the user chose it); "logs" and the files in it are reached from it
// one name at a time and never through a symbolic link: whatever is at those
// names and is not a real folder or file of ours is left alone, and nothing
// is written or deleted in a place the link points to.
class UserLogFolder {
public:
    explicit UserLogFolder(const QString& installDir);

    // The folder's path and the path a copy of `userLog` has in it.
    QString Path() const;
    QString CopyPath(const QString& userLog) const;

    // Copies the user log into the folder under its own name, making the
    // folder when it is missing. A file of that name already there is kept
    // as it is (true: the copy is there). Throws IO::IOException, naming what
    // is in the way, when "logs" or the copy's name is taken by a link or by
    // anything that is not a folder or a file, or when the copy fails; a
    // partial copy is removed.
    bool Copy(const QString& userLog) const;

    // What becomes of the installation folder once "logs" has gone and left
    // it empty: only a folder the product's install made goes.
    enum class EmptyInstallFolder { Keep, Remove };

    // Deletes the files and links in the folder whose names hold the
    // product's object id and end in ".log", then the folder when it is left
    // empty, and then, with EmptyInstallFolder::Remove, the installation
    // folder when it is left empty; never anything above. A "logs" that is a
    // link is left as it is (a warning says so). Returns the paths deleted.
    QStringList RemoveCopies(const QString& productObjectId, EmptyInstallFolder installFolder) const;

private:
    QString installDir;
};

} // namespace ZolvaInstaller::InstallClient
