#pragma once

#include "installer/install_executor.h"

#include <chrono>
#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

// The installer's auxiliary jobs, which need no installer facade: the help
// text, the removal of the installer and its data (started detached from a
// working copy by the self remover), and the two probes a parent runs in a
// child copy (a usable display, a working scene graph). Never relaunches
// elevated.
class InstallExecutorNoInstallerMode : public InstallExecutor {
    Q_OBJECT

public:
    explicit InstallExecutorNoInstallerMode(std::unique_ptr<Parser> parser);
    ~InstallExecutorNoInstallerMode() override;

    void Initialize() override;
    int Run() override;
    void SelfRemove() override {}

    int RunHelpMode();
    int RunSelfRemoveMode();
    int RunDetectDisplayMode();
    int RunDetectHardwareAccelerationMode();

    // Removes one location given under `name`; true when nothing that should
    // have gone stayed behind.
    bool Remove(const QString& name, const QString& path);
    // Once the database is gone: the lock files beside it and, when then
    // empty, its folder.
    void RemoveStateFolder(const QString& database, const QString& folder, const QStringList& runFolders);

    // The longest wait for the installer that started this copy to end and
    // give up its lock.
    void SetLockWait(std::chrono::milliseconds wait) { lockWait = wait; }

private:
    std::unique_ptr<MetaVariables::MetaVariablesManager> variables;
    std::chrono::milliseconds lockWait{60000};
};

} // namespace ZolvaInstaller::InstallClient
