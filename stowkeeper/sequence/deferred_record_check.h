#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {
class CustomAction;
class DeferredCustomAction;
} // namespace ZolvaInstaller::DataModel
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Whether a deferred record read back from the session is what the custom
// action of its signed package manifest would have recorded; the session
// file itself is not signed. `variables` are those of the completing run,
// with "Payload" the folder of the record's manifest and "InstallDir" the
// installation folder the record kept. Returns an empty text
// when the record matches, else why not:
// - function and ignore-failure flag must be the action's, and the record
//   must name no working directory (this back end records none);
// - the file name must be the action's file name resolved with `variables`;
// - there must be as many parameters as the action has, each one the
//   action's parameter with its variables filled in: a variable the run
//   knows must have that value, one it does not know must stand in the
//   record unresolved, as the deferring run left it.
QString DeferredRecordMismatch(const DataModel::DeferredCustomAction& record, const DataModel::CustomAction& action,
                               MetaVariables::MetaVariablesManager& variables);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
