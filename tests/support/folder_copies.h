#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// Copies of whole folders that a test puts back between runs, such as the
// machine's state an installer run starts from (the home with the database
// and caches, the installation folder, the installer's and the back end's
// folders). A folder that did not exist when saved is missing again after
// a restore.
class FolderCopies {
public:
    // The copies go into `store` (made, and emptied first, by Save).
    FolderCopies(const QStringList& folders, const QString& store);

    // False when a copy could not be made.
    bool Save() const;
    // Puts every folder back as it was saved, whatever modes a run left on
    // it; false when a copy could not be put back.
    bool Restore() const;

private:
    QString CopyOf(const QString& folder) const;

    QStringList folders;
    QString store;
};

} // namespace ZolvaInstaller::Testing
