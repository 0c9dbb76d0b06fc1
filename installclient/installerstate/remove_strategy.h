#pragma once

#include "installclient/installerstate/base_strategy.h"

#include <functional>
#include <utility>

namespace ZolvaInstaller::InstallClient::InstallerState {

// Removes the product: the graph dumps, the remove sequence under a fresh
// session id, then the sequence on an executor; after a successful removal
// the installation folder is cleaned up (see SetInstallFolderCleanUp), then
// the package's folder in the installer cache is deleted. A stopped removal
// is not resumed. Every run ends with one ExecutionCompleted.
class RemoveStrategy final : public BaseStrategy {
    Q_OBJECT
public:
    RemoveStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                   std::shared_ptr<ISequenceExecutorFactory> executors);

    void Execute() override;
    void Stop() override { RequestStop(); }
    void Resume() override {}
    void SetInstallFolderCleanUp(std::function<void()> cleanUp) override { installFolderCleanUp = std::move(cleanUp); }

private:
    void Run();
    // "<installer cache>/<object id>", the package's folder in the installer
    // cache, when that names a folder directly below an absolute cache
    // location; otherwise empty after the warning `refusal` (its %1 the
    // object id) with the reason.
    QString PackageCacheFolder(const QString& refusal) const;
    // Deletes the package's folder in the installer cache.
    void RemovePackageCache() const;
    // After a removal that stopped part-way: rewrites the package's state
    // manifest from the graph, so that the components the run removed are
    // no longer recorded as installed there (the database no longer lists
    // them, and the record is what is read after it).
    void RecordPartialRemoval() const;

    std::shared_ptr<ISequenceExecutorFactory> executors;
    std::function<void()> installFolderCleanUp;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
