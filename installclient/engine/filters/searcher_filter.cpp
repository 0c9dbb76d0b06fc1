/*
 * Walks the graph depth first and prepares the variables of each node that has both a manifest and
 * a variable manager; other nodes are passed over without a log line. The display variables are
 * set before the manifest's searchers and payloads are handed to SearchersInitializer.
 */
#include "installclient/engine/filters/searcher_filter.h"

#include "database/db/installed_component_folders.h"
#include "installclient/engine/graph_walk.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searchers_initializer.h"

namespace ZolvaInstaller::InstallClient {

namespace {

// Texts of the current language win; an empty one falls back to the manifest, so a component
// without a localized title shows its id.
void SetDisplayVariables(ComponentNode& node, const DataModel::UnifiedPackageManifest& manifest)
{
    const DataModel::LocalizedResource resource = manifest.GetDisplay().GetCurrentLocalizedResource();
    const QString title = resource.GetTitle();
    const QString version = resource.GetVersion();
    node.metaVariables->SetVariable("DisplayName", title.isEmpty() ? manifest.GetId() : title, {}, false, false);
    node.metaVariables->SetVariable("DisplayVersion", version.isEmpty() ? manifest.GetVersion().ToString() : version,
                                    {}, false, false);
}

} // namespace

SearcherFilter::SearcherFilter(ComponentGraph* graph,
                               StowkeeperCommon::DB::InstalledComponentFolders* installedComponents)
    : BaseFilter(graph), installedComponents(installedComponents)
{
    stepName = "SearcherFilter";
}

void SearcherFilter::Execute()
{
    ComponentGraph* target = GraphWithRoot();
    if (!target) {
        return;
    }
    // Must stay in scope until the walk is over, hence a named object and not a temporary.
    const MarksReset reset(target->pool);
    DFS(target->root, [&](ComponentNode* node) {
        const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
        if (!manifest || !node->metaVariables) {
            return;
        }
        SetDisplayVariables(*node, *manifest);
        MetaVariables::SearchersInitializer::Initialize(node->metaVariables, manifest->GetSearchers(),
                                                        manifest->GetPayloads(), installedComponents, target);
    });
}

} // namespace ZolvaInstaller::InstallClient
