/*
 * Picks the runtime searcher class by the kind the definition reports and hands it the
 * definition's ids with the fields that kind needs. The overload with a graph handles the graph
 * kind itself and forwards the rest to the other one, so a kind added to the switch is served by
 * both. The result is not bound to any name here; that takes a later
 * MetaVariablesManager::AddSearcher.
 */
#include "metavariables/searcher_creator.h"

#include "datamodel/searchers/searcher.h"
#include "metavariables/custom_searcher.h"
#include "metavariables/environment_searcher.h"
#include "metavariables/file_searcher.h"
#include "metavariables/fixed_value_searcher.h"
#include "metavariables/unified_package_database_searcher.h"
#include "metavariables/unified_package_graph_searcher.h"

namespace ZolvaInstaller::MetaVariables {

using DataModel::SearcherType;

std::shared_ptr<ISearcher> SearcherCreator::CreateSearcher(MetaVariablesManager* manager,
                                                           const DataModel::Searcher& searcher,
                                                           const QList<DataModel::Payload>& payloads,
                                                           IInstalledComponents* database)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when SearcherType grows. A value matching no label falls through to the empty pointer
    // at the end.
    switch (searcher.DetectSearcherType()) {
    case SearcherType::File:
        return std::make_shared<FileSearcher>(manager, searcher.GetIds(), searcher.GetFileName(),
                                              searcher.GetFileVersion());
    case SearcherType::Environment:
        return std::make_shared<EnvironmentSearcher>(manager, searcher.GetIds(), searcher.GetEnvironmentVar(),
                                                     searcher.GetDefaultValue());
    case SearcherType::Up:
        // Two groups of name, version and language go in, the package's first and the product's
        // second. Names and languages are both QString, so swapped arguments would still compile.
        // A null database is passed on as it is; the searcher then answers false when it runs.
        return std::make_shared<UnifiedPackageDatabaseSearcher>(
            manager, searcher.GetIds(), searcher.GetUpName(), searcher.GetUpVersion(), searcher.GetUpLanguage(),
            searcher.GetUpProductName(), searcher.GetUpProductVersion(), searcher.GetUpProductLanguage(), database);
    case SearcherType::Custom:
        return std::make_shared<CustomSearcher>(manager, searcher.GetIds(), searcher.GetCustomFileName(),
                                                searcher.GetCustomFunction(), searcher.GetCustomParameters(),
                                                searcher.GetCustomOutputFormat(), payloads);
    case SearcherType::FixedValue:
        // The constant comes from the definition's default value, the same field that serves the
        // environment kind above.
        return std::make_shared<FixedValueSearcher>(manager, searcher.GetIds(), searcher.GetDefaultValue());
    case SearcherType::Unknown:
    case SearcherType::Registry:
    case SearcherType::Msi:
    case SearcherType::Rpm:
    case SearcherType::Deb:
    // The graph kind ends up here because this overload has no graph to hand over. Callers must
    // test the result for an empty pointer.
    case SearcherType::GraphUp:
        break;
    }
    return {};
}

std::shared_ptr<ISearcher> SearcherCreator::CreateSearcher(MetaVariablesManager* manager,
                                                           const DataModel::Searcher& searcher,
                                                           const QList<DataModel::Payload>& payloads,
                                                           IInstalledComponents* database, const IComponentGraph* graph)
{
    // This test has to come before the forwarding call, which would give an empty pointer for a
    // graph definition.
    if (searcher.DetectSearcherType() == SearcherType::GraphUp) {
        return std::make_shared<UnifiedPackageGraphSearcher>(manager, searcher.GetIds(), searcher.GetGraphUpName(),
                                                             searcher.GetGraphUpVersion(),
                                                             searcher.GetGraphUpLanguage(), graph);
    }
    return CreateSearcher(manager, searcher, payloads, database);
}

} // namespace ZolvaInstaller::MetaVariables
