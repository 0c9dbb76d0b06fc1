/*
 * Compares graph nodes with the installed components in the cache database and blocks downgrades.
 * Execute first drops old upgrade records, then walks the graph from the root and hands each
 * visited node to Process. Process sorts installed versions into lower and higher ones, collects
 * the components to upgrade, and calls PreventDowngrade when a higher version meets an applying
 * rule. The results stay in the nodes and in the edge data they share with their parents.
 */
#include "installclient/engine/filters/coexistence_filter.h"

#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "database/db/cache_database.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::UserVisibleStringsBase;

// An empty id or language in the rule matches any manifest, while a null version range rules it
// out. The installed versions are not looked at here; Process calls this only once a higher one
// was found.
bool Applies(const DataModel::Upgrade& rule, const DataModel::UnifiedPackageManifest& manifest)
{
    return (rule.GetId().isEmpty() || rule.GetId() == manifest.GetId()) &&
           (rule.GetLanguage().isEmpty() || rule.GetLanguage() == manifest.GetLanguage()) &&
           !rule.GetVersion().IsNull() && rule.GetAction() == DataModel::CoexistenceAction::remove &&
           rule.IsPreventDowngrade();
}

// Replaces variable names in the text with the node's own values; a node without variables gets
// the text unchanged.
QString Resolved(ComponentNode& node, const QString& text)
{
    return node.metaVariables ? node.metaVariables->ResolveAllNames(text) : text;
}

// An edge is cut when its range accepts at least one higher installed version. If a parent accepts
// 1.0 to 3.0 and this node is 1.0, an installed 2.0 cuts the edge, while an installed 4.0 alone
// leaves it as it is.
void PreventDowngrade(ComponentNode& node, const Core::Version& highest)
{
    for (const ComponentEdge& edge : node.parents) {
        if (!edge.data) {
            continue;
        }
        for (const Core::Version& version : node.higherInstalledVersions) {
            if (edge.data->versionRange.MatchRange(version)) {
                edge.data->enabled = false;
                edge.data->ignored = true;
                break;
            }
        }
    }
    Deselect(&node);
    const QString title = Resolved(node, UserVisibleStringsBase::Translate(UserVisibleStringsBase::DisabledByPreventDowngradeTitle));
    const QString description = Resolved(
        node, UserVisibleStringsBase::Translate(UserVisibleStringsBase::DisabledByPreventDowngradeDescription)
                  .arg(highest.ToString()));
    // Takes effect because Process has already skipped installed nodes; on those SetDisableState
    // would reset the state to notDisabled.
    node.SetDisableState(DisableState::disabledByDowngrade, title, description);
}

} // namespace

QList<UpgradableComponentData> GetComponentsToUpgrade(const ComponentNode& node,
                                                      StowkeeperCommon::DB::CacheDatabase& database)
{
    QList<UpgradableComponentData> records;
    const DataModel::UnifiedPackageManifest* manifest = node.GetManifest();
    for (const DataModel::Upgrade& rule : manifest->GetCoexistence().GetUpgrades()) {
        // A rule without an id is about other versions of the component itself.
        const QString id = rule.GetId().isEmpty() ? manifest->GetId() : rule.GetId();
        ++ThreadWalkCounters().databaseQueries;
        for (const StowkeeperCommon::DB::ComponentState& row : database.GetComponentStateById(id)) {
            const auto& [component, product, dir, package] = row;
            const Core::Version version(component.GetVersion());
            if (!rule.GetVersion().MatchRange(version)) {
                continue;
            }
            Core::Log::LogInfo(QString("Found installed component suitable for upgrade: %1,v=%2 from product %3,v=%4 "
                                       "from package %5,v=%6")
                                   .arg(component.GetId(), component.GetVersion(), product.GetId(),
                                        product.GetVersion(), package.GetId(), package.GetVersion()));
            UpgradableComponentData record;
            record.componentId = component.GetId();
            record.componentVersion = version;
            // When the matched component is itself a product, the product fields stay at their
            // defaults and the component fields alone identify it.
            if (DataModel::ManifestTypeMapper::FromString(component.GetType()) != DataModel::ManifestType::product) {
                record.productId = product.GetId();
                record.productVersion = Core::Version(product.GetVersion());
                record.productLanguage = product.GetLanguage();
            }
            record.packageId = package.GetId();
            record.packageVersion = Core::Version(package.GetVersion());
            record.installerCachePath = package.GetInstallerCachePath();
            record.downloadCachePath = package.GetDownloadCachePath();
            records.append(record);
        }
    }
    return records;
}

CoexistenceFilter::CoexistenceFilter(ComponentGraph* graph, StowkeeperCommon::DB::CacheDatabase* database)
    : BaseFilter(graph), database(database)
{
    stepName = "CoexistenceFilter";
}

void CoexistenceFilter::Process(ComponentNode& node)
{
    // Returns before any query, so an installed node gets no new versions or records and is never
    // disabled here.
    if (node.IsInstalled()) {
        return;
    }
    const DataModel::UnifiedPackageManifest* manifest = node.GetManifest();
    if (!manifest) {
        return;
    }
    Core::Version highest;
    ++ThreadWalkCounters().databaseQueries;
    for (const StowkeeperCommon::DB::ComponentState& row :
         database->GetComponentStates(manifest->GetId(), QString(), manifest->GetLanguage(), {}, {}, {})) {
        const Core::Version version(std::get<0>(row).GetVersion());
        // An equal version goes into neither list. For a manifest at 2.0 and rows 1.0, 2.0, 3.0
        // and 2.5, the lower list gets 1.0, the higher list gets 3.0 and 2.5, and `highest` ends
        // as 3.0.
        if (version < manifest->GetVersion()) {
            node.PushBackLowerInstalledVersion(version);
        } else if (version > manifest->GetVersion()) {
            if (version > highest) {
                highest = version;
            }
            node.PushBackHigherInstalledVersion(version);
        }
    }
    // Runs before the downgrade test, so a node that ends up disabled still carries its upgrade
    // records.
    for (const UpgradableComponentData& record : GetComponentsToUpgrade(node, *database)) {
        node.AppendUpgradableComponent(record);
    }
    if (node.higherInstalledVersions.isEmpty()) {
        return;
    }
    for (const DataModel::Upgrade& rule : manifest->GetCoexistence().GetUpgrades()) {
        if (Applies(rule, *manifest)) {
            // One applying rule is enough; returning here keeps further rules from repeating the
            // same work.
            PreventDowngrade(node, highest);
            return;
        }
    }
}

void CoexistenceFilter::Execute()
{
    ComponentGraph* target = GraphWithRoot();
    if (!target || !database) {
        return;
    }
    if (target->pool) {
        // Records are appended without a duplicate test, so a second run would list them twice if
        // they were not cleared. This covers the whole pool, including nodes the root does not
        // reach.
        target->pool->Traverse([](ComponentNode* node) { node->CleanupUpgradableComponents(); });
    }
    {
        // The inner scope ends the guard, and with it the walk's marks, before the graph state is
        // dumped.
        const MarksReset reset(target->pool);
        DFS(target->root, [&](ComponentNode* node) { Process(*node); });
    }
    DumpGraphState(target, false);
}

} // namespace ZolvaInstaller::InstallClient
