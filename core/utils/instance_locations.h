#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ZolvaInstaller::Core::Utils {

// One copy of the installation machinery. The default instance has the empty
// id and uses the locations as they are; an instance with id X keeps its own
// caches and database below an "instances/X" folder.
class BaseInstance {
public:
    explicit BaseInstance(const QString& id) : id(id) {}
    virtual ~BaseInstance() = default;

    virtual bool IsDefault() const { return id.isEmpty(); }

    QString id;
};

// An instance that only has an id.
class InstanceImpl : public BaseInstance {
public:
    using BaseInstance::BaseInstance;
};

class IInstallerCacheFolders {
public:
    virtual QString GetInstallerCacheDir() const = 0;
    virtual QString GetDownloadCacheDir() const = 0;

protected:
    ~IInstallerCacheFolders() = default;
};

class IStowkeeperCacheFolders {
public:
    virtual QString GetDatabaseFile() const = 0;
    virtual QString GetUnifiedPackagesCacheDir() const = 0;

protected:
    ~IStowkeeperCacheFolders() = default;
};

// The installer's view: its cache folder per instance; one download cache
// for all.
class InstallerInstance : public BaseInstance, public IInstallerCacheFolders {
public:
    explicit InstallerInstance(const QString& id) : BaseInstance(id) {}

    void SetManifestInstallerCacheDir(const QDir& folder) { installerCacheDir = folder; }
    void SetManifestDownloadCacheDir(const QDir& folder) { downloadCacheDir = folder; }

    QString GetInstallerCacheDir() const override;
    QString GetDownloadCacheDir() const override;

private:
    QDir installerCacheDir{QString()};
    QDir downloadCacheDir{QString()};
};

// The back end's view: its database file and unified-packages cache per
// instance.
class StowkeeperInstance : public BaseInstance, public IStowkeeperCacheFolders {
public:
    explicit StowkeeperInstance(const QString& id) : BaseInstance(id) {}

    void SetManifestDatabaseFile(const QFileInfo& file) { databaseFile = file; }
    void SetManifestUnifiedPackagesCacheDir(const QDir& folder) { unifiedPackagesCacheDir = folder; }

    QString GetDatabaseFile() const override;
    QString GetUnifiedPackagesCacheDir() const override;

private:
    QFileInfo databaseFile;
    QDir unifiedPackagesCacheDir{QString()};
};

// The instances present on disk below an installer cache root, read once at
// construction.
class LocationInstances {
public:
    explicit LocationInstances(QDir root);

    QDir GetInstancesPath() const;
    QList<QString> GetIds() const { return ids; }

    LocationInstances& InitializeInstances();
    LocationInstances& InitializeInstallerInstances(const QDir& installerCacheDir, const QDir& downloadCacheDir);
    LocationInstances& InitializeStowkeeperInstances(const QDir& unifiedPackagesCacheDir,
                                                     const QFileInfo& databaseFile);

    // Every non-default instance in order, then the default one.
    void Traverse(const std::function<void(BaseInstance*)>& visit) const;

private:
    LocationInstances& Initialize(const std::function<std::shared_ptr<BaseInstance>(const QString&)>& make);

    QList<QString> ids;
    QList<std::shared_ptr<BaseInstance>> instances;
    std::shared_ptr<BaseInstance> defaultInstance;
    QDir root;
};

}  // namespace ZolvaInstaller::Core::Utils
