/*
 * Finds out which components of a product are already installed, by asking the cache database, and
 * selects them in the graph. Execute walks from the root along enabled dependencies; each node is
 * looked up first, and its state then decides whether it gets selected. In the modes that work on
 * an existing product, the lookup of the nodes below the root is tied to the root's product. The
 * graph state is dumped once the walk is complete.
 */
#include "installclient/engine/filters/installed_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QSet>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;
using DataModel::ManifestTypeMapper;

void MarkInstalled(ComponentNode& node, const DataModel::UnifiedPackageManifest& manifest, const QString& folder)
{
    Log::LogInfo(QString("%1 set installed state.").arg(manifest.GetObjectId()));
    node.installationState = DataModel::InstallationState::installed;
    // A component recorded without a folder still counts as installed, but its directory is not
    // locked and its variables stay as they were.
    if (folder.isEmpty()) {
        return;
    }
    node.installationDirectoryLocked = true;
    if (node.metaVariables) {
        node.metaVariables->SetLiteralVariable(Core::installDirVariableName, QDir::cleanPath(folder));
        node.metaVariables->SetVariable(Core::productLockDirectoryVariableName, QString(""), {}, false, false);
    }
}

// True for the modes that change an existing product; Install and Download look components up
// without regard to the product.
bool RestrictsToProduct(Core::InstallMode mode)
{
    return mode == Core::InstallMode::Modify || mode == Core::InstallMode::Repair || mode == Core::InstallMode::Remove;
}

} // namespace

InstalledFilter::InstalledFilter(ComponentGraph* graph, Core::InstallMode mode,
                                 StowkeeperCommon::DB::CacheDatabase* database)
    : BaseFilter(graph), mode(mode), database(database)
{
    stepName = "InstalledFilter";
}

void InstalledFilter::Execute()
{
    Log::LogInfo("Applying installed filter.");
    ComponentGraph* target = GraphWithRoot();
    const DataModel::UnifiedPackageManifest* rootManifest = target ? target->root->GetManifest() : nullptr;
    if (!rootManifest) {
        return;
    }
    // The root's id, version and language serve as the product key in the queries below, so a root
    // of another type is refused before the walk starts.
    if (rootManifest->GetType() != DataModel::ManifestType::product) {
        throw Core::CoreException(QString("Graph's root node '%1' type should be '%2', but real value is '%3'")
                                      .arg(rootManifest->GetObjectId(),
                                           ManifestTypeMapper::ToString(DataModel::ManifestType::product),
                                           ManifestTypeMapper::ToString(rootManifest->GetType())));
    }
    const bool productRestriction = RestrictsToProduct(mode);
    const MarksReset reset(target->pool);

    const auto findInDatabase = [&](ComponentNode& node, const DataModel::UnifiedPackageManifest& manifest) {
        Log::LogInfo(QString("<InstalledFilter> check state of %1").arg(manifest.GetObjectId()));
        ++ThreadWalkCounters().databaseQueries;
        // The root is the product itself, so it is queried with empty product fields even in the
        // restricted modes.
        const bool underRoot = productRestriction && &node != target->root;
        const StowkeeperCommon::DB::ComponentStates rows = database->GetComponentStates(
            manifest.GetId(), manifest.GetVersion().ToString(), manifest.GetLanguage(),
            underRoot ? rootManifest->GetId() : QString(), underRoot ? rootManifest->GetVersion().ToString() : QString(),
            underRoot ? rootManifest->GetLanguage() : QString());
        const QString directoryId = manifest.GetInstallationDirectory().GetId();
        // Type and directory id are not part of the query, so they are compared here. The first
        // row that matches both supplies the folder and ends the search; without a match the
        // node's state is unchanged.
        for (const StowkeeperCommon::DB::ComponentState& row : rows) {
            const auto& [component, product, dir, package] = row;
            if (ManifestTypeMapper::FromString(component.GetType()) == manifest.GetType() &&
                dir.GetId() == directoryId) {
                MarkInstalled(node, manifest, dir.GetPath());
                return;
            }
        }
    };
    // Pre-order from the root over enabled dependencies. A node reached
    // again through another path would only be looked up again with the same
    // answer, so each node is entered once.
    QSet<ComponentNode*> visited;
    QList<ComponentNode*> pending{target->root};
    while (!pending.isEmpty()) {
        ComponentNode* node = pending.takeLast();
        ++ThreadWalkCounters().nodeVisits;
        // The counter above also counts null and repeated entries, because a node with several
        // parents can be queued more than once before its first visit.
        if (!node || visited.contains(node)) {
            continue;
        }
        visited.insert(node);
        const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
        // The children of a node without manifest are not queued from here; they are reached only
        // through another parent.
        if (!manifest) {
            continue;
        }
        // A node already marked installed costs no query. With a null database no lookup takes
        // place, yet such nodes are still selected below.
        if (!node->IsInstalled() && database) {
            findInDatabase(*node, *manifest);
        }
        // Asks for the state again because the lookup just above may have changed it.
        if (node->IsInstalled() && !node->IsSelected()) {
            Select(*target, node, productRestriction);
        }
        // Entries are taken from the end of the list, so adding the children backwards keeps their
        // order: A, B, C are queued as C, B, A and A is visited first.
        for (qsizetype i = node->children.size() - 1; i >= 0; --i) {
            const ComponentEdge& edge = node->children[i];
            if (edge.data && edge.data->enabled) {
                pending.append(edge.node);
            }
        }
    }
    DumpGraphState(target, false);
}

} // namespace ZolvaInstaller::InstallClient
