#pragma once

#include "core/core_enums.h"
#include "installclient/installerstate/base_strategy.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

// Installs or modifies (install and modify modes) or repairs the product:
// the install-condition filter, the graph dumps, the sequence under fresh
// session ids, the package's installer cache and the user-log place, then
// the sequence on an executor. Every run ends with one ExecutionCompleted,
// also when a step throws (Fail, with an error line).
class InstallStrategy : public BaseStrategy {
    Q_OBJECT
public:
    InstallStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                    std::shared_ptr<ISequenceExecutorFactory> executors);

    void Execute() override;
    void Stop() override { RequestStop(); }
    void Resume() override { RequestResume(); }

protected:
    // What tells an install run from a repair run.
    struct Road {
        QString name;        // "install/modify" or "repair"
        QString nothingTo;   // "install" or "repair"
        QString dumpSuffix;  // ".before_install"
        Core::InstallMode filterMode;
        bool repair;
        CompletionTexts texts;
    };
    InstallStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                    std::shared_ptr<ISequenceExecutorFactory> executors, Road road);

private:
    void Run();
    void GiveSessionIds();
    void PlaceUserLog();

    std::shared_ptr<ISequenceExecutorFactory> executors;
    Road road;
};

class RepairStrategy final : public InstallStrategy {
    Q_OBJECT
public:
    RepairStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                   std::shared_ptr<ISequenceExecutorFactory> executors);
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
