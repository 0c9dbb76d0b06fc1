#pragma once

#include <QList>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Payload;
class Searcher;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {
class IComponentGraph;
class IInstalledComponents;
class MetaVariablesManager;
} // namespace ZolvaInstaller::MetaVariables

namespace ZolvaInstaller::InstallClient {

// The installer's set-up of a component's searchers: for each definition,
// in order, the runtime searcher of its kind (a graph searcher answers
// through `graph`, the installed-package searcher through `database`, a
// custom searcher gets the payloads) is added to `variables`; a definition
// without searcher is skipped. A null `variables` only logs a warning.
// `database` and `graph` may be null; both must outlive the searchers.
void InitializeSearchers(const std::shared_ptr<MetaVariables::MetaVariablesManager>& variables,
                         const QList<DataModel::Searcher>& searchers, const QList<DataModel::Payload>& payloads,
                         MetaVariables::IInstalledComponents* database, const MetaVariables::IComponentGraph* graph);

} // namespace ZolvaInstaller::InstallClient
