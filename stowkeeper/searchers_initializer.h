#pragma once

#include <QList>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Payload;
class Searcher;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {

class IInstalledComponents;
class MetaVariablesManager;

// The back end's set-up of a package's searchers: the back end has no
// component graph, so only searchers that need none are created.
class SearchersInitializer {
public:
    SearchersInitializer() = delete;

    // Adds a runtime searcher to `variables` for each definition, in order,
    // that has one; the others are skipped. A null `variables` only logs a
    // warning. `database` may be null and must outlive the searchers.
    static void Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                           const QList<DataModel::Searcher>& searchers, const QList<DataModel::Payload>& payloads,
                           IInstalledComponents* database);
};

} // namespace ZolvaInstaller::MetaVariables
