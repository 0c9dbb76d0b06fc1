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

// Turns the searcher definitions of a component's manifest into runtime
// searchers of its variable manager, so that their variables are computed on
// first use. Definitions are taken in order; a kind without a runtime
// searcher is skipped silently. A null `variables` only logs a warning.
// What the factory or the manager throws passes through.
class SearchersInitializer {
public:
    SearchersInitializer() = delete;

    // The back end's form: it has no component graph, so a graph definition
    // gets no searcher. `database` may be null and must outlive the searchers.
    static void Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                           const QList<DataModel::Searcher>& searchers, const QList<DataModel::Payload>& payloads,
                           IInstalledComponents* database);

    // The installer's form: a graph definition gets a searcher that answers
    // from `graph` (the product's component graph; may be null, must outlive
    // the searchers).
    static void Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                           const QList<DataModel::Searcher>& searchers, const QList<DataModel::Payload>& payloads,
                           IInstalledComponents* database, const IComponentGraph* graph);
};

} // namespace ZolvaInstaller::MetaVariables
