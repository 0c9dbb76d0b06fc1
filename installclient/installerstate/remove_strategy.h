#pragma once

#include "installclient/installerstate/base_strategy.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

// Removes the product: the graph dumps, the remove sequence under a fresh
// session id, then the sequence on an executor; after a successful removal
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

private:
    void Run();
    // Deletes "<installer cache>/<object id>" when that names a folder
    // directly below an absolute cache location; otherwise a warning.
    void RemovePackageCache() const;

    std::shared_ptr<ISequenceExecutorFactory> executors;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
