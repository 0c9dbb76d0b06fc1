/*
 * Keeps two process-wide values, the scratch folder and the identity of the package being
 * installed, in function-local statics that start out empty. UseScratchFolder restores and clears
 * what an earlier run left before it sets the folder; from then on ScratchFolder returns that
 * folder and ignores its fallback.
 */
#include "stowkeeper/installunits/scratch_folder.h"

#include "core/log/log.h"
#include "core/utils/file_remover.h"
#include "stowkeeper/installunits/install_journal_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallUnits {

namespace {

QString& CurrentFolder()
{
    static QString folder;
    return folder;
}

QStringList& CurrentPackage()
{
    static QStringList identity;
    return identity;
}

} // namespace

void SetInstallingPackage(const QStringList& identity)
{
    CurrentPackage() = identity;
}

QStringList InstallingPackage()
{
    return CurrentPackage();
}

QString ScratchFolder(const QString& fallback)
{
    if (!CurrentFolder().isEmpty()) {
        return CurrentFolder();
    }
    return fallback.isEmpty() ? QDir::tempPath() : fallback;
}

bool UseScratchFolder(const QString& folder, const RegistrationQuery& isRegistered)
{
    const QFileInfo info(folder);
    // The link test is needed beside exists, which follows links: a dangling link does not exist
    // by that test and would otherwise reach mkpath.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        Core::Log::LogWarning(QString("'%1' is not a folder; scratch data goes to the temporary folder.").arg(folder));
        return false;
    }
    if (!info.exists() && !QDir().mkpath(folder)) {
        Core::Log::LogWarning(QString("Cannot create the scratch folder '%1'.").arg(folder));
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hidden and System bring in dot files, dangling links and special files, which would
    // otherwise stay behind unseen.
    const QFileInfoList left =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : left) {
        if (isRegistered && entry.isDir() && !entry.isSymLink()) {
            // The entry is deleted right after this, so its backup has to be put back before the
            // remover runs.
            InstallJournal::RestoreLeftBackup(entry.absoluteFilePath(), isRegistered);
        }
        Core::Log::LogInfo(QString("Removing '%1', left by an earlier run that did not finish.").arg(entry.filePath()));
        Core::Utils::FileRemover remover(entry.absoluteFilePath(), {}, true);
        remover.Execute();
        if (QFileInfo::exists(entry.absoluteFilePath()) || entry.isSymLink()) {
            Core::Log::LogWarning(QString("Cannot remove '%1'.").arg(entry.filePath()));
        }
    }
    // Set last, so a refused folder leaves the earlier setting in place. A leftover that could not
    // be removed does not stop the folder's use.
    CurrentFolder() = QFileInfo(folder).absoluteFilePath();
    return true;
}

} // namespace ZolvaInstaller::InstallUnits
