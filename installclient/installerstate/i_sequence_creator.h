#pragma once

#include "datamodel/payload/check_sum.h"
#include "installclient/installerstate/i_sequence_executor.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
}
namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
}
namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}
namespace ZolvaInstaller::InstallClient {
struct ComponentGraph;
}

namespace ZolvaInstaller::InstallClient::InstallerState {

class IStrategyPackage;

// The operations of one run: built by the creator, taken over by the
// executor that runs them.
class IOperationsSequence {
public:
    virtual ~IOperationsSequence() = default;
};

// Builds the operation sequence of a run from the component graph, with the
// settings a strategy forwards as they are set. The builders throw
// exceptions of the Core::CoreException family when a sequence cannot be
// made.
class ISequenceCreator {
public:
    virtual ~ISequenceCreator() = default;

    virtual void SetCacheLocations(const QString& installerCache, const QString& downloadCache) = 0;
    virtual void SetInstanceId(const QString& id) = 0;
    virtual void SetInstallerId(const QString& id) = 0;
    virtual void SetPackageManifest(const DataModel::PackageManifest* manifest) = 0;
    virtual void SetIgnoreErrors(bool ignore) = 0;
    virtual void SetStowkeeperLocation(const QString& path) = 0;
    virtual void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checkSums) = 0;
    virtual void SetLogDir(const QString& folder) = 0;
    virtual void SetInstallSessionId(const QString& id) = 0;
    virtual void SetRollbackSessionId(const QString& id) = 0;
    virtual void SetRemoveSessionId(const QString& id) = 0;
    virtual void SetRepairSessionId(const QString& id) = 0;
    virtual void SetCacheDb(StowkeeperCommon::DB::CacheDatabase* database) = 0;

    virtual std::unique_ptr<IOperationsSequence> CreateModifySequence(ComponentGraph* graph,
                                                                      IStrategyPackage* package) = 0;
    virtual std::unique_ptr<IOperationsSequence> CreateRepairSequence(ComponentGraph* graph,
                                                                      IStrategyPackage* package) = 0;
    virtual std::unique_ptr<IOperationsSequence> CreateRemoveSequence(ComponentGraph* graph) = 0;
    virtual std::unique_ptr<IOperationsSequence>
    CreateDownloadSequence(ComponentGraph* graph, IStrategyPackage* package, const QString& location,
                           Core::DownloadManager::IDownloadManager* downloadManager) = 0;
};

// Makes the executor of a built sequence (which it takes over).
class ISequenceExecutorFactory {
public:
    virtual ~ISequenceExecutorFactory() = default;
    virtual ISequenceExecutor* Create(std::unique_ptr<IOperationsSequence> sequence,
                                      Core::DownloadManager::IDownloadManager* downloadManager) = 0;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
