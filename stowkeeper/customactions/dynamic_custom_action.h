#pragma once

#include "stowkeeper/customactions/i_custom_action.h"

namespace ZolvaInstaller::StowkeeperCommon {

// A custom action that calls an exported function of a library of the
// package in the back end's own process.
class DynamicCustomAction : public ICustomAction {
public:
    DynamicCustomAction(const QString& id, const QString& fileName, const QString& function,
                        const QList<QString>& parameters, bool ignoreFailure, const QString& payloadFolder,
                        const QList<DataModel::Payload>& payloads);

    int Execute() override;

    const QString& GetFunction() const { return function; }

private:
    const QString function;
};

} // namespace ZolvaInstaller::StowkeeperCommon
