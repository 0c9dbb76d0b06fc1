#pragma once

#include "datamodel/payload/payload.h"

#include <QList>

#include <memory>

namespace ZolvaInstaller::DataModel {
class CustomAction;
class DeferredCustomAction;
} // namespace ZolvaInstaller::DataModel
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::StowkeeperCommon {

class ICustomAction;

// Makes the runnable custom action of a description: a library action when
// the description names a function, else a program action. The names are
// resolved through `variables`, which the action does not keep; the payload
// folder is the value of "Payload" and an empty working directory becomes
// the value of "InstallDir".
class CustomActionCreator {
public:
    // Resolves file name, parameters and working directory. Throws
    // Core::CoreException when the file name or the parameters do not
    // resolve, unless the action ignores failures (then a warning, and the
    // unresolved text is kept). A working directory that does not resolve
    // becomes empty.
    static std::unique_ptr<ICustomAction> Create(const DataModel::CustomAction& action,
                                                 const QList<DataModel::Payload>& payloads,
                                                 MetaVariables::MetaVariablesManager* variables);
    // A deferred record holds file name and parameters resolved already;
    // only the working directory is resolved. Never throws for a name.
    static std::unique_ptr<ICustomAction> Create(const DataModel::DeferredCustomAction& record,
                                                 const QList<DataModel::Payload>& payloads,
                                                 MetaVariables::MetaVariablesManager* variables);
};

} // namespace ZolvaInstaller::StowkeeperCommon
