/*
 * Turns a package's searcher definitions into runtime searchers and registers them with the
 * variables manager, which is also passed to the creator as a plain pointer. Definitions are
 * handled one by one, so registration follows their order.
 */
#include "stowkeeper/searchers_initializer.h"

#include "core/log/log.h"
#include "datamodel/payload/payload.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/i_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searcher_creator.h"

namespace ZolvaInstaller::MetaVariables {

void SearchersInitializer::Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                                      const QList<DataModel::Searcher>& searchers,
                                      const QList<DataModel::Payload>& payloads, IInstalledComponents* database)
{
    // Returns before the loop, because both creation and registration need the manager.
    if (!variables) {
        Core::Log::LogWarning("Can't initialize searchers, because pointer to meta variables manager is nullptr.");
        return;
    }
    for (const DataModel::Searcher& definition : searchers) {
        const std::shared_ptr<ISearcher> searcher =
            SearcherCreator::CreateSearcher(variables.get(), definition, payloads, database);
        // The creator returns null for a definition it makes no searcher for; that definition is
        // dropped without a log line.
        if (searcher) {
            variables->AddSearcher(searcher);
        }
    }
}

} // namespace ZolvaInstaller::MetaVariables
