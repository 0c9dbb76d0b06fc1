// The installed products an installation upgrades: their cached packages and
// graphs, the deselection of the upgraded components there, and the removal
// sequence of each.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"
#include "installclient/engine/filters/installation_directory_filter.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/operations/session_operations.h"
#include "installclient/operations/update_package_state_operation.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/sequence_walks.h"
#include "installclient/sequence/upgradable_product.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using namespace SequenceWalks;

namespace {

// For log texts: id "tool" with a version that prints as 1.2 gives "tool,v=1.2".
QString Versioned(const QString& id, const Core::Version& version)
{
    return QString("%1,v=%2").arg(id, version.ToString());
}

} // namespace

// For each older component that the node upgrades, finds the product it was installed with and
// deselects the component in that product's own graph. Deselected there means to be removed:
// CreateCoexistenceRemoveSequence later removes the installed nodes that are not selected.
// Packages and products are kept in the creator's pools, so records that share a product work on
// one graph and their deselections add up.
void SequenceCreator::CheckCoexistence(ComponentGraph* graph, ComponentNode* node)
{
    for (const UpgradableComponentData& record : node->upgradableComponents) {
        Package* package = packages->FindObject(record.packageId, record.packageVersion, QString());
        if (!package) {
            Log::LogInfo(QString("<CheckCoexistence>: Loading package %1 from the cache")
                             .arg(Versioned(record.packageId, record.packageVersion)));
            package = packages->NewObject(Core::IO::JoinPath(record.installerCachePath, Core::packageManifestFileName),
                                          std::make_shared<MetaVariables::MetaVariablesManager>());
            const QString stateManifest = Core::IO::JoinPath(record.installerCachePath, Core::stateManifestFileName);
            // The state manifest is optional: a cache folder without one is loaded from its
            // package manifest alone.
            if (QFileInfo::exists(stateManifest)) {
                package->SetStateManifest(stateManifest);
            }
            package->LoadContent();
        }
        // A component installed without a product is its own root: the key is then made of the
        // component's id and version with no language, and the graph is built from the component
        // itself.
        const ObjectIndex key = record.productId.isEmpty()
                                    ? ObjectIndex(record.componentId, record.componentVersion, QString())
                                    : ObjectIndex(record.productId, record.productVersion, record.productLanguage);
        Log::LogInfo(QString("<CheckCoexistence>: Loading product %1 to upgrade %2")
                         .arg(Versioned(key.id, key.version), Versioned(record.componentId, record.componentVersion)));
        UpgradableProduct* product = upgradableProducts->NewIndexed(key);
        // The graph is stored as the last step, so a product that has one is fully filtered and
        // has its locations and package set. If the cached package does not hold the product, the
        // entry stays without a graph and a later record for the same product tries again.
        if (!product->graph) {
            std::unique_ptr<ComponentGraph> productGraph =
                package->CreateProductGraph(key.id, key.version, key.language);
            if (!productGraph) {
                Log::LogWarning(QString("<CheckCoexistence>: The cached package %1 does not hold the product %2, so "
                                        "nothing of it is removed to upgrade %3.")
                                    .arg(package->GetObjectId(), Versioned(key.id, key.version),
                                         Versioned(record.componentId, record.componentVersion)));
                continue;
            }
            product->installerCacheLocation = record.installerCachePath;
            product->downloadCacheLocation = record.downloadCachePath;
            product->package = package;
            // The filters run in Remove mode although the run itself installs, because this graph
            // serves only to take the older product away.
            InstallationDirectoryFilter(productGraph.get()).Execute();
            InstalledFilter(productGraph.get(), Core::InstallMode::Remove, cacheDatabase).Execute();
            IDEIntegrationDataFilter(productGraph.get(), Core::InstallMode::Remove, package,
                                     {DataModel::IDEType::Eclipse, DataModel::IDEType::Xcode})
                .Execute();
            product->graph = std::move(productGraph);
        }
        ComponentGraph* own = product->graph.get();
        // The matches are gathered first and deselected afterwards, so Deselect does not change
        // nodes while the pool is being traversed.
        QList<ComponentNode*> upgraded;
        own->pool->Traverse(record.componentId, record.componentVersion,
                            [&](ComponentNode* candidate) { upgraded.append(candidate); });
        for (ComponentNode* candidate : upgraded) {
            Deselect(own, graph, candidate);
        }
    }
}

// Builds the removal of one upgraded product as a block of its own and adds it to the others. The
// product must have a graph: CheckCoexistence can leave an entry without one, and the caller has
// to pass over it.
void SequenceCreator::CreateCoexistenceRemoveSequence(OperationsSequence& coexistenceBlock, UpgradableProduct* product)
{
    ComponentGraph* own = product->graph.get();
    if (own->pool) {
        ResetNodesFlags(*own->pool);
    }
    // Collected apart from the block, so that an exception half way, or a product with nothing to
    // remove, leaves the block as it was.
    OperationsSequence local;
    const auto isProduct = [](ComponentNode* node) {
        return node->GetManifest()->GetType() == DataModel::ManifestType::product;
    };
    const auto enter = [&](ComponentNode* node, bool) {
        // Comes first because the steps below, isProduct among them, read the manifest without a
        // check.
        if (!node->GetManifest()) {
            throw Core::CoreException("Cannot load manifest.");
        }
        const QString objectId = ObjectIdOf(node);
        Log::LogInfo(QString("Create remove sequence for node '%1, selected: %2'")
                         .arg(objectId, node->IsSelected() ? "yes" : "no"));
        if (IsExploredOrDisabled(node)) {
            return false;
        }
        if (!node->IsInstalled()) {
            Log::LogWarning(QString("The node '%1' is not installed, continue creation of coexistence remove "
                                    "sequence, to try to upgrade other components.")
                                .arg(objectId));
        }
        // A selected node stays and a node that is not installed has nothing to remove, but the
        // walk still goes below both: a kept product can hold a component that is being upgraded.
        if (node->IsSelected() || !node->IsInstalled()) {
            return true;
        }
        if (!ParentsAllowRemoval(node)) {
            return false;
        }
        // Set on arrival for the product as well, whose operation is appended only when the walk
        // leaves it.
        node->operationStatus = node->operationStatus | OperationStatus::removalPlanned;
        if (!isProduct(node)) {
            AppendRemoveOperation(local, node, product);
        }
        return true;
    };
    // The product itself goes last, after everything below it.
    const auto leave = [&](ComponentNode* node, bool) {
        if (!node->IsSelected() && node->IsInstalled() && isProduct(node)) {
            AppendRemoveOperation(local, node, product);
        }
        node->explored = true;
    };
    WalkChildrenLastToFirst(
        own->root, enter, [](ComponentNode* child, const Edge<ComponentNode>&) { return !child->explored; }, leave);
    if (local.operations.empty()) {
        return;
    }
    // The state updates enclose the session: state update, prepare, removals, completion, state
    // update. They are given the older product's package and cache folder, not those of the
    // product being installed.
    PushFront(local, CreatePrepareOperation(coexistenceSessionId, "Preparing removal..."));
    PushFront(local, CreateStateUpdateOperation(coexistenceSessionId, updatingState, own->root, product->package,
                                                product->installerCacheLocation, false));
    PushBack(local, CreateCompleteOperation(coexistenceSessionId, finalizingRemoval, true, true));
    PushBack(local, CreateStateUpdateOperation(coexistenceSessionId, updatingState, own->root, product->package,
                                               product->installerCacheLocation, true));
    Splice(coexistenceBlock, local);
}

} // namespace ZolvaInstaller::InstallClient
