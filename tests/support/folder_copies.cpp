/*
 * Copies folders into one store by running cp, and later puts them back over whatever is there.
 * Save must run before Restore, which deletes each folder first and refills it only from the
 * store.
 */
#include "tests/support/folder_copies.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ZolvaInstaller::Testing {

FolderCopies::FolderCopies(const QStringList& folders, const QString& store) : folders(folders), store(store) {}

QString FolderCopies::CopyOf(const QString& folder) const
{
    // The last path part alone names a copy, so the saved folders need distinct names.
    return QDir(store).filePath(QFileInfo(folder).fileName());
}

bool FolderCopies::Save() const
{
    QDir(store).removeRecursively();
    bool saved = QDir().mkpath(store);
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder)) {
            saved = QProcess::execute("cp", {"-a", folder, store}) == 0 && saved;
        }
    }
    return saved;
}

bool FolderCopies::Restore() const
{
    bool restored = true;
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder)) {
            // Without these rights on the directories the removal below could fail.
            QProcess::execute("chmod", {"-R", "u+rwx", folder});
        }
        QDir(folder).removeRecursively();
        if (QFileInfo::exists(CopyOf(folder))) {
            restored =
                QProcess::execute("cp", {"-a", CopyOf(folder), QFileInfo(folder).absolutePath()}) == 0 && restored;
        }
    }
    return restored;
}

} // namespace ZolvaInstaller::Testing
