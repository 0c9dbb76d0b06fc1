/*
 * Turns searcher definitions into runtime searchers and registers them with a component's
 * variables manager. The manager is both an argument for creating each searcher and the place
 * where the searcher is then stored, which is why a missing manager ends the work before the loop.
 */
#include "installclient/engine/filters/graph_searchers.h"

#include "core/log/log.h"
#include "datamodel/payload/payload.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/i_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searcher_creator.h"

namespace ZolvaInstaller::InstallClient {

void InitializeSearchers(const std::shared_ptr<MetaVariables::MetaVariablesManager>& variables,
                         const QList<DataModel::Searcher>& searchers, const QList<DataModel::Payload>& payloads,
                         MetaVariables::IInstalledComponents* database, const MetaVariables::IComponentGraph* graph)
{
    if (!variables) {
        Core::Log::LogWarning("Can't initialize searchers, because pointer to meta variables manager is nullptr.");
        return;
    }
    for (const DataModel::Searcher& definition : searchers) {
        // A null result is passed over without a log line, and the loop goes on with the next
        // definition.
        if (const std::shared_ptr<MetaVariables::ISearcher> searcher = MetaVariables::SearcherCreator::CreateSearcher(
                variables.get(), definition, payloads, database, graph)) {
            variables->AddSearcher(searcher);
        }
    }
}

} // namespace ZolvaInstaller::InstallClient
