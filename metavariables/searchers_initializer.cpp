/*
 * Walks a list of definitions, has SearcherCreator build a searcher for each and adds the results
 * to the variable manager. Both public forms share one loop and differ only in the factory
 * overload their lambda calls. The list order matters because the manager lets the searcher added
 * last win: if two definitions with a searcher both list the id "A", the later one answers it.
 */
#include "metavariables/searchers_initializer.h"

#include "core/log/log.h"
#include "datamodel/payload/payload.h"
#include "datamodel/searchers/searcher.h"
#include "metavariables/i_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searcher_creator.h"

namespace ZolvaInstaller::MetaVariables {

namespace {

template <class Create>
void AddSearchers(const std::shared_ptr<MetaVariablesManager>& variables, const QList<DataModel::Searcher>& searchers,
                  Create create)
{
    // Checked before the loop, so the factory is never called with a null manager.
    if (!variables) {
        Core::Log::LogWarning("Can't initialize searchers, because pointer to meta variables manager is nullptr.");
        return;
    }
    for (const DataModel::Searcher& definition : searchers) {
        if (const std::shared_ptr<ISearcher> searcher = create(definition)) {
            // Each searcher is bound at once, so if a later definition throws, the earlier ones
            // stay bound.
            variables->AddSearcher(searcher);
        }
    }
}

} // namespace

void SearchersInitializer::Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                                      const QList<DataModel::Searcher>& searchers,
                                      const QList<DataModel::Payload>& payloads, IInstalledComponents* database)
{
    AddSearchers(variables, searchers, [&](const DataModel::Searcher& definition) {
        // The searcher gets a plain pointer because the manager's table owns searchers through
        // shared pointers; a shared pointer back would form a cycle that keeps both alive.
        return SearcherCreator::CreateSearcher(variables.get(), definition, payloads, database);
    });
}

void SearchersInitializer::Initialize(const std::shared_ptr<MetaVariablesManager>& variables,
                                      const QList<DataModel::Searcher>& searchers,
                                      const QList<DataModel::Payload>& payloads, IInstalledComponents* database,
                                      const IComponentGraph* graph)
{
    AddSearchers(variables, searchers, [&](const DataModel::Searcher& definition) {
        return SearcherCreator::CreateSearcher(variables.get(), definition, payloads, database, graph);
    });
}

} // namespace ZolvaInstaller::MetaVariables
