/*
 * Finds the instance ids below a cache root and derives each instance's own paths from the default
 * locations. The constructor reads the ids once; one of the Initialize methods then builds an
 * object per id, and Traverse hands these out. Until such a call Traverse visits nothing, and each
 * further call replaces the objects of the one before.
 */
#include "core/utils/instance_locations.h"

#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/log/log.h"

namespace ZolvaInstaller::Core::Utils {

QString InstallerInstance::GetInstallerCacheDir() const
{
    if (IsDefault()) {
        return installerCacheDir.path();
    }
    return IO::JoinPath(installerCacheDir.path(), installerInstancesFolderName, id);
}

QString InstallerInstance::GetDownloadCacheDir() const
{
    return downloadCacheDir.path();
}

QString StowkeeperInstance::GetDatabaseFile() const
{
    if (IsDefault()) {
        return databaseFile.filePath();
    }
    // The instance folder sits beside the default file: "/d/a.db" with id X becomes
    // "/d/instances/X/a.db".
    const QString folder = IO::JoinPath(databaseFile.path(), installerInstancesFolderName, id);
    return QFileInfo(QDir(folder), databaseFile.fileName()).filePath();
}

QString StowkeeperInstance::GetUnifiedPackagesCacheDir() const
{
    if (IsDefault()) {
        return unifiedPackagesCacheDir.path();
    }
    // The cache folder's own name moves to the end, so "/d/cache" with id X becomes
    // "/d/instances/X/cache", not a folder inside the default cache.
    const QFileInfo folder(unifiedPackagesCacheDir.path());
    return IO::JoinPath(folder.path(), installerInstancesFolderName, id, folder.fileName());
}

LocationInstances::LocationInstances(QDir root) : root(std::move(root))
{
    // The parameter of the same name has been moved from, so the member must be named through
    // this. Without a root the id list stays empty, and not even a default instance is built.
    if (!this->root.exists()) {
        Log::LogWarning(QString("Installer cache folder '%1' doesn't exist").arg(this->root.path()));
        return;
    }
    // The empty id stands for the default instance, which exists as soon as the root does.
    ids.append(QString());
    const QDir instancesPath = GetInstancesPath();
    if (!instancesPath.exists()) {
        return;
    }
    for (const QString& name : instancesPath.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        Log::LogInfo(QString("getInstances, append '%1' instance Id").arg(name));
        ids.append(name);
    }
}

QDir LocationInstances::GetInstancesPath() const
{
    return QDir(root.path() + "/" + installerInstancesFolderName);
}

LocationInstances& LocationInstances::Initialize(
    const std::function<std::shared_ptr<BaseInstance>(const QString&)>& make)
{
    // Both are reset first, so a repeated call leaves no instance of the former kind behind.
    instances.clear();
    defaultInstance.reset();
    for (const QString& id : ids) {
        std::shared_ptr<BaseInstance> instance = make(id);
        if (id.isEmpty()) {
            defaultInstance = std::move(instance);
        } else {
            instances.append(std::move(instance));
        }
    }
    return *this;
}

LocationInstances& LocationInstances::InitializeInstances()
{
    return Initialize([](const QString& id) { return std::make_shared<InstanceImpl>(id); });
}

LocationInstances& LocationInstances::InitializeInstallerInstances(const QDir& installerCacheDir,
                                                                   const QDir& downloadCacheDir)
{
    // Capturing by reference is enough, since Initialize calls the function before it returns and
    // does not store it.
    return Initialize([&](const QString& id) {
        auto instance = std::make_shared<InstallerInstance>(id);
        instance->SetManifestInstallerCacheDir(installerCacheDir);
        instance->SetManifestDownloadCacheDir(downloadCacheDir);
        return instance;
    });
}

LocationInstances& LocationInstances::InitializeStowkeeperInstances(const QDir& unifiedPackagesCacheDir,
                                                                    const QFileInfo& databaseFile)
{
    return Initialize([&](const QString& id) {
        auto instance = std::make_shared<StowkeeperInstance>(id);
        instance->SetManifestDatabaseFile(databaseFile);
        instance->SetManifestUnifiedPackagesCacheDir(unifiedPackagesCacheDir);
        return instance;
    });
}

// The pointers stay owned by this object, and their concrete type is the one the last Initialize
// method made. The visitor must not call such a method, as that would change the list during the
// loop.
void LocationInstances::Traverse(const std::function<void(BaseInstance*)>& visit) const
{
    for (const auto& instance : instances) {
        visit(instance.get());
    }
    if (defaultInstance) {
        visit(defaultInstance.get());
    }
}

}  // namespace ZolvaInstaller::Core::Utils
