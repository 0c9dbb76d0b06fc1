// The components of a product as the user interface and the service mode
// list them, and what the user interface asks about one of them.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "datamodel/display/display.h"
#include "datamodel/manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/graph_visibility.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Decorations of the second level of the component tree.
constexpr const char* EndSecondLevelComponent =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[EndSecondLevelComponent|Component[%1]]");
constexpr const char* MiddleSecondLevelComponent =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[MiddleSecondLevelComponent|Component[%1]]");
// An install condition that does not hold leaves its reason empty: the
// window still says why the component is left out.
constexpr const char* LeftOutByInstallConditionBrief =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[ComponentLeftOutByInstallConditionBrief]");
constexpr const char* LeftOutByInstallConditionFull =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[ComponentLeftOutByInstallConditionFull]");

// The node's reason, or, for a node its install condition left out without
// one, the text that says so.
QString DisabledReason(const ComponentNode& node, const QString& reason, const char* conditionText)
{
    // A reason set on the node wins. With an empty reason, only the state
    // disabledByInstallCondition gets the fallback text; a node disabled in another way, or not
    // disabled at all, gives an empty string back.
    if (!reason.isEmpty() || node.disableState != DisableState::disabledByInstallCondition) {
        return reason;
    }
    return Core::UserVisibleStringsBase::Translate(conditionText);
}

Index IndexOf(const ComponentNode& node)
{
    const ObjectIndex index = node.GetIndex();
    return Index{index.id, index.version, index.language};
}

// The child of a visible edge, or null.
ComponentNode* VisibleChild(const ComponentEdge& edge)
{
    // IsEdgeVisible takes both the edge data and the node by reference, so the null tests have to
    // come first. Callers may read edge.data without a further check once a child comes back.
    if (!edge.node || !edge.data || !IsEdgeVisible(*edge.data, *edge.node)) {
        return nullptr;
    }
    return edge.node;
}

// Reads sizes and manifest data straight from the node, so the graph's lock has to be held by the
// caller. Each call makes a new model: two models of the same node are distinct objects that share
// an index.
std::shared_ptr<ComponentUIModel> ModelOf(const ComponentNode& node)
{
    auto model = std::make_shared<ComponentUIModel>(IndexOf(node), node.GetManifest()->GetDisplay(),
                                                    !node.mutuallyExclusiveNodes.isEmpty());
    model->UpdateSize(node.downloadSizeOwnPlusChildren, node.installationSizeOwnPlusChildren);
    return model;
}

ComponentBaseInfo BaseInfoOf(const ComponentNode& node)
{
    return ComponentBaseInfo(IndexOf(node), node.GetManifest()->GetDisplay().GetCurrentLocalizedResource().GetTitle(),
                             node.IsInstalled());
}

} // namespace

// Builds the graph on first use, even though the method is const. A null result covers no product,
// a graph still loading and a failed build alike, and the listing methods turn it into an empty
// result instead of an error.
ComponentGraph* Installer::GraphForListing(Product* product) const
{
    // The loading test comes before the graph is touched, so a listing neither reads a half-loaded
    // graph nor starts a second build beside the running load.
    if (!product || IsProductGraphLoading(product)) {
        return nullptr;
    }
    if (!product->GetGraph() && product->CreateProductGraph() != Core::ReturnCode::Success) {
        return nullptr;
    }
    return product->GetGraph();
}

void Installer::CollectUIVisibleComponents(Product* product, QList<std::shared_ptr<ComponentUIModel>>& components,
                                           int depth) const
{
    ComponentGraph* graph = GraphForListing(product);
    if (!graph) {
        return;
    }
    const auto hold = LockGraph(graph);
    // The set lives for this one call. It keeps a component from being added twice by this walk,
    // but does not know about entries the caller's list already held.
    std::set<Index> seen;
    CollectVisibleChildren(graph->root, components, seen, depth);
}

// Appends in pre-order, a parent before its children. A depth of 1 lists the direct visible
// children of the node, 2 adds their children, and 0 or less adds nothing. An invisible child
// hides whatever is reachable only through it.
void Installer::CollectVisibleChildren(ComponentNode* node, QList<std::shared_ptr<ComponentUIModel>>& components,
                                       std::set<Index>& seen, int depth) const
{
    if (!node || depth <= 0) {
        return;
    }
    for (const ComponentEdge& edge : node->children) {
        ComponentNode* child = VisibleChild(edge);
        if (!child) {
            continue;
        }
        std::shared_ptr<ComponentUIModel> model = ModelOf(*child);
        // Dependencies are attached one level down whatever the remaining depth is, so a component
        // at the last listed level still knows its visible children. These models are separate
        // from the ones appended to the list.
        for (const ComponentEdge& dependency : child->children) {
            if (ComponentNode* grandchild = VisibleChild(dependency)) {
                model->AddDependency(ModelOf(*grandchild), dependency.data->type);
            }
        }
        // Only the append depends on the set; the descent below runs for a repeated component too.
        // Take depth 2 and a root with children A and B, where A also leads to B: B is first
        // listed under A with no depth left, and its children are reached only when the root's own
        // edge to B is followed.
        if (seen.insert(model->GetIndex()).second) {
            components.append(model);
        }
        CollectVisibleChildren(child, components, seen, depth - 1);
    }
}

// Keeps no set of seen components, unlike CollectVisibleChildren: a component below two visited
// parents is listed once under each. The depth counts the same way, and a null node leaves the
// list as it was.
void Installer::CollectComponentBaseInfoVisibleChildren(ComponentNode* node, QList<ComponentBaseInfo>& components,
                                                        int depth) const
{
    if (!node || depth <= 0) {
        return;
    }
    for (const ComponentEdge& edge : node->children) {
        if (ComponentNode* child = VisibleChild(edge)) {
            components.append(BaseInfoOf(*child));
            CollectComponentBaseInfoVisibleChildren(child, components, depth - 1);
        }
    }
}

// Without a database the nodes keep the states they had. The mode is taken from activeProduct,
// which is not tested here, so the graph has to be that product's and the caller must have made
// sure there is one. The caller also holds the graph's lock.
void Installer::RefreshInstalledStates(ComponentGraph* graph) const
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    if (!database) {
        return;
    }
    const Core::InstallMode mode =
        activeProduct->GetIsInstalled() ? Core::InstallMode::Modify : Core::InstallMode::Install;
    InstalledFilter(graph, mode, database).Execute();
}

// Hands the lock to the caller through `hold`, which has to outlive every use of the returned
// node. On null the lock is not taken, and `hold` stays as it was passed in.
ComponentNode* Installer::BaseInfoRoot(std::unique_lock<GraphMutex>& hold) const
{
    ComponentGraph* graph = GraphForListing(activeProduct);
    if (!graph) {
        return nullptr;
    }
    hold = LockGraph(graph);
    RefreshInstalledStates(graph);
    return graph->root;
}

QList<ComponentBaseInfo> Installer::GetComponentsBaseInfo() const
{
    QList<ComponentBaseInfo> components;
    // Declared outside the call so that the lock lasts through the whole walk and is released on
    // return. A null root needs no test here, as the collecting method accepts it.
    std::unique_lock<GraphMutex> hold;
    CollectComponentBaseInfoVisibleChildren(BaseInfoRoot(hold), components, 1);
    return components;
}

// Lists exactly two levels: each visible child of the root, followed at once by its own visible
// children. Only second-level entries carry a decoration.
QList<ComponentBaseInfo> Installer::GetComponentsBaseInfoTree() const
{
    QList<ComponentBaseInfo> components;
    std::unique_lock<GraphMutex> hold;
    ComponentNode* root = BaseInfoRoot(hold);
    if (!root) {
        return components;
    }
    for (const ComponentEdge& edge : root->children) {
        ComponentNode* child = VisibleChild(edge);
        if (!child) {
            continue;
        }
        components.append(BaseInfoOf(*child));
        // A fresh list for each parent makes the last child known before anything is appended.
        // With three children, i = 0 and 1 get the middle decoration and i = 2 the end one; an
        // only child gets the end one.
        QList<ComponentBaseInfo> secondLevel;
        CollectComponentBaseInfoVisibleChildren(child, secondLevel, 1);
        for (qsizetype i = 0; i < secondLevel.size(); ++i) {
            const ComponentBaseInfo& entry = secondLevel[i];
            // The placeholder is filled with an empty string and the result trimmed, which leaves
            // just what the translated text puts around the name.
            const QString key = Core::UserVisibleStringsBase::Translate(
                i + 1 == secondLevel.size() ? EndSecondLevelComponent : MiddleSecondLevelComponent);
            // The shape goes beside the id and the name, which a script reads
            // as they are.
            components.append(ComponentBaseInfo(entry.GetIndex(), entry.GetComponentName(),
                                                entry.IsComponentInstalled(), key.arg(QString()).trimmed()));
        }
    }
    return components;
}

// No visibility test is applied, so nodes the user interface hides are included as well. In each
// pair the download size comes first and the installation size second.
QMap<Index, std::pair<qint64, qint64>> Installer::FetchComponentInclusiveSizes() const
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    QMap<Index, std::pair<qint64, qint64>> sizes;
    // A named object, so that it lasts until the method returns and spans the whole walk below.
    const MarksReset marks(graph->pool);
    DFS(graph->root, [&](ComponentNode* node) {
        sizes.insert(IndexOf(*node), {node->downloadSizeOwnPlusChildren, node->installationSizeOwnPlusChildren});
    });
    return sizes;
}

// Takes no lock itself: the callers lock the graph first and keep it locked while they use the
// node. It throws for a null model and for an index the pool does not hold, so the result is never
// null.
ComponentNode* Installer::getNodeForComponentModel(ComponentUIModel* model) const
{
    ComponentGraph* graph = RequireActiveGraph();
    if (!model) {
        throw Core::InvalidOperationException("<Installer>: Cannot get node for null component model.");
    }
    const auto& [id, version, language] = model->GetIndex();
    ComponentNode* node = graph->pool ? graph->pool->FindObject(id, version, language) : nullptr;
    if (!node) {
        throw Core::InvalidOperationException(
            QString("<Installer>: Cannot get node '%1' from product's graph.").arg(ObjectIdOf(model->GetIndex())));
    }
    return node;
}

bool Installer::IsComponentInstalled(ComponentUIModel* component) const
{
    // The lock has to cover both the lookup and the reading of the state, as the node belongs to
    // the shared graph.
    const auto hold = LockGraph(ActiveGraph());
    return getNodeForComponentModel(component)->IsInstalled();
}

bool Installer::IsComponentSelected(ComponentUIModel* component) const
{
    const auto hold = LockGraph(ActiveGraph());
    return getNodeForComponentModel(component)->IsSelected();
}

bool Installer::IsComponentDisabled(ComponentUIModel* component) const
{
    const auto hold = LockGraph(ActiveGraph());
    return getNodeForComponentModel(component)->IsDisabled();
}

QString Installer::GetComponentDisabledReasonBrief(ComponentUIModel* component) const
{
    const auto hold = LockGraph(ActiveGraph());
    const ComponentNode* node = getNodeForComponentModel(component);
    return DisabledReason(*node, node->disabledReasonBrief, LeftOutByInstallConditionBrief);
}

QString Installer::GetComponentDisabledReasonFull(ComponentUIModel* component) const
{
    const auto hold = LockGraph(ActiveGraph());
    const ComponentNode* node = getNodeForComponentModel(component);
    return DisabledReason(*node, node->disabledReasonFull, LeftOutByInstallConditionFull);
}

// The null test stands before the lock because the index is read from the model afterwards. Which
// edge types count is left to the caller's list, passed on unchanged.
bool Installer::IsTopLevelVisibleComponent(ComponentUIModel* component,
                                           const QList<DataModel::DependencyType>& types) const
{
    ComponentGraph* graph = RequireActiveGraph();
    if (!component) {
        throw Core::InvalidOperationException("<Installer>: Cannot get IsTopLevel for null component model.");
    }
    const auto hold = LockGraph(graph);
    return IsTopLevelVisibleNode(graph, ObjectIndex(component->GetIndex()), types);
}

QStringList Installer::GetUpgradedVersions(const Index& component) const
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    const auto& [id, version, language] = component;
    const ComponentNode* node = graph->pool ? graph->pool->FindObject(id, version, language) : nullptr;
    if (!node) {
        throw Core::InvalidOperationException(
            QString("<Installer>: Cannot find node for index %1 in graph").arg(ObjectIdOf(component)));
    }
    QStringList versions;
    // The node may also upgrade components with other ids, which are skipped. For an entry list of
    // A 1.0, B 2.0 and A 1.1, asking about A gives 1.0 and 1.1, in the order the node holds them.
    for (const UpgradableComponentData& upgraded : node->upgradableComponents) {
        if (upgraded.componentId == id) {
            versions.append(upgraded.componentVersion.ToString());
        }
    }
    return versions;
}

} // namespace ZolvaInstaller::InstallClient
