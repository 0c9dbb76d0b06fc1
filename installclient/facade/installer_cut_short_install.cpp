// An install killed after the back end registered its product and before the
// run's end wrote the product's state manifest: the product counts as
// installed from then on, every later install of it is refused, and without
// this the state manifest would stay missing for good. A later run that
// holds the installer's lock writes it as the install's end would have:
// the graph in the states the cache database records, the selection being
// what is installed, the sizes from the size filter.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/single_instance.h"
#include "database/db/cache_database.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The product is registered as a product by an install of this installer
// whose copy of the package is `folder`: the database names that folder and
// this installer for the product's package.
bool RegisteredFrom(StowkeeperCommon::DB::CacheDatabase& database, const Product& product, const QString& installerId,
                    const QString& folder)
{
    for (const StowkeeperCommon::DB::ComponentState& row : database.GetComponentStateByObjectId(
             product.GetId(), product.GetVersion().ToString(), product.GetLanguage())) {
        const auto& [component, owner, directory, package] = row;
        if (DataModel::ManifestTypeMapper::FromString(component.GetType()) == DataModel::ManifestType::product &&
            package.GetInstallerId() == installerId && !package.GetInstallerCachePath().isEmpty() &&
            QDir(package.GetInstallerCachePath()) == QDir(folder)) {
            return true;
        }
    }
    return false;
}

} // namespace

int Installer::RecordStatesOfCutShortInstalls()
{
    StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle ? stowkeeperHandle->GetDB() : nullptr;
    if (!database || !productsPool || !packagesPool || !currentInstance || !installerManifest) {
        return 0;
    }
    QString cacheRoot;
    try {
        cacheRoot = InstallerCacheLocation();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<Installer> The installer cache cannot be named: %1").arg(exception.GetReason()));
        return 0;
    }
    QList<Product*> unrecorded;
    productsPool->Traverse([&](Product* product) {
        Package* package = product->GetPackage();
        if (!product->GetIsInstalled() || !package || !package->GetManifest() || IsProductGraphLoading(product)) {
            return;
        }
        const QString folder = Core::IO::JoinPath(cacheRoot, package->GetObjectId());
        if (QFileInfo::exists(Core::IO::JoinPath(folder, Core::stateManifestFileName))) {
            return;
        }
        // A state manifest beside no copy of the package would make every
        // later load of that folder fail: only a folder that holds the
        // cached package manifest gets one.
        if (!QFileInfo(Core::IO::JoinPath(folder, Core::packageManifestFileName)).isFile()) {
            Log::LogInfo(QString("<Installer> '%1' holds no copy of the package of '%2': no state manifest is "
                                 "written there.")
                             .arg(folder, product->GetId()));
            return;
        }
        try {
            if (RegisteredFrom(*database, *product, installerManifest->GetId(), folder)) {
                unrecorded.append(product);
            }
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("<Installer> Cannot tell whether '%1' was installed from '%2': %3")
                                .arg(product->GetId(), folder, exception.GetReason()));
        }
    });
    // Another run may be between the registration and the end of such an
    // install right now: only once it has ended is its end known missing.
    if (unrecorded.isEmpty() || !Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        return 0;
    }
    // No graph load may run while these graphs are built and filtered.
    WaitForProductLoad();
    int written = 0;
    for (Product* product : std::as_const(unrecorded)) {
        Package* package = product->GetPackage();
        const QString path = Core::IO::JoinPath(cacheRoot, package->GetObjectId(), Core::stateManifestFileName);
        if (QFileInfo::exists(path)) {
            continue; // that run wrote it before it let the lock go
        }
        if (!QFileInfo(Core::IO::JoinPath(QFileInfo(path).absolutePath(), Core::packageManifestFileName)).isFile()) {
            continue; // its copy went meanwhile
        }
        Log::LogInfo(
            QString("<Installer> '%1' is registered, but its install was cut short before its state "
                    "manifest '%2' was written: it is written now.")
                .arg(product->GetProductManifest() ? product->GetProductManifest()->GetObjectId() : product->GetId(),
                     path));
        try {
            if (product->CreateProductGraph() != Core::ReturnCode::Success) {
                continue;
            }
            ComponentGraph* graph = product->GetGraph();
            const std::lock_guard<GraphMutex> hold(graph->mutex);
            // The installed product as a modification finds it: the states
            // and folders the database records, what is installed selected.
            PreRequisiteManager::ExecutedPrerequisites results;
            ApplyFilters(*product, Core::InstallMode::Modify, results);
            if (!graph->root || !graph->root->IsInstalled()) {
                Log::LogWarning(QString("<Installer> The graph does not find '%1' installed: no state manifest is "
                                        "written.")
                                    .arg(product->GetId()));
                continue;
            }
            if (package->WriteStateManifest(path) != Core::ReturnCode::Success) {
                continue;
            }
            ++written;
            const QString folder = QFileInfo(path).absolutePath();
            packagesPool->Traverse([&](Package* loaded) {
                if (QDir(loaded->GetLocation()) == QDir(folder) && !loaded->GetStateManifest()) {
                    loaded->SetStateManifest(path);
                }
            });
        } catch (const Core::CoreException& exception) {
            Log::LogWarning(QString("<Installer> The state manifest '%1' could not be written: %2")
                                .arg(path, exception.GetReason()));
        }
    }
    return written;
}

} // namespace ZolvaInstaller::InstallClient
