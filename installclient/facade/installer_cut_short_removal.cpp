// A removal killed after the back end unregistered the product and before
// the run's end: the last back-end run had not yet removed the product's
// caches, or the installer had not yet removed its copy of the package. The
// product is no longer installed, so every later removal of it is refused;
// without this its caches, the copy and (for the last product) the installer
// itself would stay for good. The copy still holds the state manifest that
// records the product installed (written only once an install registered
// it; a removal deletes it with the copy), which is how a later run that
// holds the installer's lock knows such a removal from a copy of an install
// that never registered. A kill inside the deletion of the copy leaves it
// under the name that deletion gave it first (installer_cache_copy.h): the
// name still tells the product when the manifests are gone.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "datamodel/enum_texts.h"
#include "datamodel/manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/object_index.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/operations/package_operations.h"
#include "installclient/package/installer_cache_copy.h"
#include "installclient/package/made_install_folder_note.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/user_log_folder.h"
#include "installclient/stowkeeper.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Operations::OperationCompletionStatus;

namespace {

// Starts the removal's back end and waits for its end; whether it succeeded.
bool RunToItsEnd(Operations::RemoveOperation& removal)
{
    QEventLoop loop;
    std::optional<OperationCompletionStatus> status;
    QObject::connect(&removal, &Operations::IOperation::Finished, &loop, [&](OperationCompletionStatus ended) {
        status = ended;
        loop.quit();
    });
    removal.Execute();
    if (!status) {
        loop.exec();
    }
    return status.value_or(OperationCompletionStatus::Fail) == OperationCompletionStatus::Success;
}

// Whether the product's graph can be built from its package (every
// manifest it reads there present and verified).
bool HasWholeGraph(Product& product)
{
    try {
        return product.CreateProductGraph() == Core::ReturnCode::Success && product.GetGraph() &&
               product.GetGraph()->root;
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<Installer> The graph of '%1' cannot be built: %2")
                            .arg(product.GetId(), exception.GetReason()));
        return false;
    }
}

// What the end of the product's removal does in its installation folder
// before the copy goes: the user logs' copies, then the folder once empty
// when the copy's note says the install made it. The folder is the one the
// copy's state manifest records for the product (the database no longer
// names it).
void CleanUpInstallFolderOf(const Product& product, const QString& copyFolder)
{
    const Package* package = product.GetPackage();
    const DataModel::PackageState* state =
        package ? package->GetPackageStates().FindObject(product.GetId(), product.GetVersion(), product.GetLanguage())
                : nullptr;
    const QString installDir = state ? state->GetInstallationDirectory() : QString();
    if (installDir.isEmpty() || !QDir::isAbsolutePath(installDir) || !QFileInfo(installDir).isDir()) {
        return;
    }
    const QString objectId =
        product.GetProductManifest()
            ? product.GetProductManifest()->GetObjectId()
            : DataModel::Manifest::GenerateObjectId(product.GetId(), product.GetVersion().ToString(),
                                                    product.GetLanguage());
    UserLogFolder(installDir)
        .RemoveCopies(objectId, MadeInstallFolderNote(copyFolder).Names(installDir)
                                    ? UserLogFolder::EmptyInstallFolder::Remove
                                    : UserLogFolder::EmptyInstallFolder::Keep);
}

} // namespace

QList<Product*> Installer::ProductsUnregisteredByCutShortRemovals(const QString& cacheRoot) const
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    QList<Product*> found;
    if (!database || !productsPool || cacheRoot.isEmpty()) {
        return found;
    }
    productsPool->Traverse([&](Product* product) {
        Package* package = product->GetPackage();
        if (!package || IsProductGraphLoading(product)) {
            return;
        }
        try {
            const QString folder = Core::IO::JoinPath(cacheRoot, package->GetObjectId());
            if (QDir(package->GetLocation()) != QDir(folder) ||
                !QFileInfo(Core::IO::JoinPath(folder, Core::stateManifestFileName)).isFile()) {
                return;
            }
            const DataModel::PackageState* state = package->GetPackageStates().FindObject(
                product->GetId(), product->GetVersion(), product->GetLanguage());
            if (!state || state->GetType() != DataModel::ManifestType::product ||
                state->GetInstallationState() != DataModel::InstallationState::installed) {
                return;
            }
            // Asked now, under the lock: the pool was filled before it.
            if (database->GetComponentStateByObjectId(product->GetId(), product->GetVersion().ToString(),
                                                      product->GetLanguage())
                    .isEmpty()) {
                found.append(product);
            }
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("<Installer> Cannot tell whether a removal of '%1' was cut short: %2")
                                .arg(product->GetId(), exception.GetReason()));
        }
    });
    return found;
}

QList<const Package*> Installer::FinishRemovalsCutShortAfterUnregistration(const QString& cacheRoot,
                                                                           CutShortFinish& finish)
{
    QList<const Package*> copiesTaken;
    const QList<Product*> products = ProductsUnregisteredByCutShortRemovals(cacheRoot);
    if (products.isEmpty()) {
        return copiesTaken;
    }
    // No graph load may run while these graphs are built.
    WaitForProductLoad();
    for (Product* product : products) {
        Package* package = product->GetPackage();
        Log::LogInfo(QString("<Installer> The removal of '%1' was cut short after its unregistration: it is finished.")
                         .arg(product->GetId()));
        try {
            if (!HasWholeGraph(*product)) {
                // The end of a removal deletes the copy only once the back
                // end's runs are over; a copy that no longer gives the
                // product's graph lost files to that deletion already.
                Log::LogInfo(QString("<Installer> The copy of '%1' is no longer whole: its removal had begun, after "
                                     "the back end's work; the rest of it goes.")
                                 .arg(product->GetId()));
                CleanUpInstallFolderOf(*product, Core::IO::JoinPath(cacheRoot, package->GetObjectId()));
                RemoveInstallerCacheCopy(cacheRoot, package->GetObjectId(), ObjectIdOf(product->GetIndex()));
                copiesTaken.append(package);
                finish.removalsCompleted.append(product->GetIndex());
                continue;
            }
            if (!FinishBackEndRemovalOf(*product)) {
                // The copy stays, and with it what tells the next run that
                // this removal is not finished yet.
                Log::LogWarning(QString("<Installer> The back end did not finish the removal of '%1'; its copy in "
                                        "the installer cache stays.")
                                    .arg(product->GetId()));
                finish.removalsLeft.append(product->GetIndex());
                continue;
            }
            CleanUpInstallFolderOf(*product, Core::IO::JoinPath(cacheRoot, package->GetObjectId()));
            RemoveInstallerCacheCopy(cacheRoot, package->GetObjectId(), ObjectIdOf(product->GetIndex()));
            copiesTaken.append(package);
            finish.removalsCompleted.append(product->GetIndex());
            Log::LogInfo(QString("<Installer> The removal of '%1' that an earlier run began is completed.")
                             .arg(product->GetId()));
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("<Installer> The removal of '%1' cannot be finished: %2")
                                .arg(product->GetId(), exception.GetReason()));
            finish.removalsLeft.append(product->GetIndex());
        }
    }
    return copiesTaken;
}

int Installer::FinishCopiesBeingRemoved(const QString& cacheRoot, CutShortFinish& finish)
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    int taken = 0;
    for (const CopyBeingRemoved& copy : CopiesBeingRemoved(cacheRoot)) {
        QString id;
        QString version;
        QString language;
        DataModel::Manifest::SplitObjectId(copy.productObjectId, id, version, language);
        // The deletion of a copy begins only once its product's removal
        // ended; a product registered now was installed again since.
        bool registered = false;
        std::optional<Index> product;
        try {
            registered = database && !database->GetComponentStateByObjectId(id, version, language).isEmpty();
            product = Index{id, Core::Version(version), language};
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("<Installer> '%1' does not name a product: %2").arg(copy.productObjectId, exception.GetReason()));
        }
        Log::LogInfo(QString("<Installer> The deletion of the copy of '%1' was cut short: it is finished.")
                         .arg(copy.productObjectId));
        const bool gone = FinishCopyRemoval(copy);
        taken += gone ? 1 : 0;
        if (!product || registered) {
            continue;
        }
        if (gone) {
            finish.removalsCompleted.append(*product);
            Log::LogInfo(QString("<Installer> The removal of '%1' that an earlier run began is completed.").arg(id));
        } else {
            finish.removalsLeft.append(*product);
        }
    }
    return taken;
}

bool Installer::FinishBackEndRemovalOf(Product& product)
{
    ComponentGraph* graph = product.GetGraph();
    if (!stowkeeperHandle || !graph) {
        return false;
    }
    DataModel::UnifiedPackageManifest* manifest = nullptr;
    QString manifestPath;
    {
        const std::lock_guard<GraphMutex> hold(graph->mutex);
        if (graph->root) {
            manifest = graph->root->GetManifest();
            manifestPath = graph->root->GetManifestFilePath();
        }
    }
    if (!manifest || manifest->GetType() != DataModel::ManifestType::product || manifestPath.isEmpty()) {
        Log::LogWarning(QString("<Installer> The copy of '%1' holds no product manifest to hand to the back end.")
                            .arg(product.GetId()));
        return false;
    }
    // The back end finds the product unregistered and removes what a
    // removal cut short left of its caches; its package manifest comes from
    // the copy, as the package cache that held it may be gone.
    Operations::RemoveOperation removal(manifest->GetObjectId());
    removal.SetComponentInfo(manifest, manifestPath);
    removal.SetObjectId(manifest->GetObjectId());
    removal.SetProductInfo(manifest->GetId(), manifest->GetVersion(), manifest->GetLanguage());
    removal.SetStowkeeperLocation(Core::IO::GetAbsolutePath(stowkeeperHandle->GetStowkeeperLocation()));
    removal.SetStowkeeperCheckSums(stowkeeperHandle->GetStowkeeperCheckSums());
    removal.SetInstanceId(instanceId);
    return RunToItsEnd(removal);
}

} // namespace ZolvaInstaller::InstallClient
