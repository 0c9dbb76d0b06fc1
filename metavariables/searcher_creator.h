#pragma once

#include "datamodel/payload/payload.h"

#include <QList>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Searcher;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {

class IComponentGraph;
class IInstalledComponents;
class ISearcher;
class MetaVariablesManager;

// Turns the searcher definitions of a manifest into runtime searchers. The
// definition's fields are passed on as stored; references in them are
// resolved when the searcher runs.
class SearcherCreator {
public:
    SearcherCreator() = delete;

    // The searcher for the definition's kind (file, environment, installed
    // package, custom, fixed value), or an empty pointer for the kinds that
    // have none here (registry, MSI, RPM, Debian, graph, unknown). `payloads`
    // are the payloads of the component that holds the definition;
    // `database` may be null.
    static std::shared_ptr<ISearcher> CreateSearcher(MetaVariablesManager* manager, const DataModel::Searcher& searcher,
                                                     const QList<DataModel::Payload>& payloads,
                                                     IInstalledComponents* database);
    // The same, and a graph searcher for a graph definition; `graph` may be
    // null.
    static std::shared_ptr<ISearcher> CreateSearcher(MetaVariablesManager* manager, const DataModel::Searcher& searcher,
                                                     const QList<DataModel::Payload>& payloads,
                                                     IInstalledComponents* database, const IComponentGraph* graph);
};

} // namespace ZolvaInstaller::MetaVariables
