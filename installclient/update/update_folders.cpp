#include "installclient/update/update_folders.h"

#include "core/log/log.h"
#include "core/platform/private_temp_folder.h"
#include "core/utils/file_remover.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ZolvaInstaller::InstallClient {

UpdateFolders::~UpdateFolders()
{
    for (const QString& folder : std::as_const(kept)) {
        Remove(folder);
    }
    // A private folder made only for these downloads goes too once it is
    // empty; the log folder itself is never touched.
    for (const QString& folder : std::as_const(madeBases)) {
        QDir().rmdir(folder);
    }
}

QString UpdateFolders::UseBase(const QString& wanted)
{
    if (wanted != wantedBase || base.isEmpty()) {
        wantedBase = wanted;
        base = Core::Platform::IsPrivateFolder(wanted) ? wanted : Core::Platform::UsablePrivateFolder(wanted);
        if (base.isEmpty()) {
            Core::Log::LogError(QString("<UpdateFolders> No private folder can be used for '%1'.").arg(wanted));
        } else if (base != wanted && !madeBases.contains(base)) {
            madeBases.append(base);
        }
    }
    return base;
}

QString UpdateFolders::NewFolder(const QString& prefix) const
{
    if (base.isEmpty()) {
        return {};
    }
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + "XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) {
        Core::Log::LogError(QString("<UpdateFolders> Can't create a folder in '%1': %2")
                                .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    return QFile::decodeName(pattern);
}

void UpdateFolders::Remove(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    Core::Utils::FileRemover remover(folder, {}, true);
    remover.Execute();
}

} // namespace ZolvaInstaller::InstallClient
