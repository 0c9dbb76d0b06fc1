#pragma once

#include "stowkeeper/customactions/i_custom_action.h"

namespace ZolvaInstaller::StowkeeperCommon {

// A custom action that starts a program of the package and waits for it.
class ExecutableCustomAction : public ICustomAction {
public:
    ExecutableCustomAction(const QString& id, const QString& fileName, const QList<QString>& parameters,
                           const QString& workingDirectory, bool ignoreFailure, const QString& payloadFolder,
                           const QList<DataModel::Payload>& payloads);

    int Execute() override;

    // Empty: the program starts in the back end's current folder.
    const QString& GetWorkingDirectory() const { return workingDirectory; }
    // How long a run may take before the program is killed (two hours unless set).
    void SetWaitLimit(int milliseconds) { waitLimitMs = milliseconds; }

private:
    const QString workingDirectory;
    int waitLimitMs;
};

} // namespace ZolvaInstaller::StowkeeperCommon
