// Loading the active product's component graph on a pool thread and
// preparing it for the install mode: the default filters and, for an
// installation from a download-only folder, its listed components.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/download_filter_action.h"
#include "installclient/engine/filters/package_filter_action.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/ide_integration_setter.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

#include <QFutureWatcher>
#include <QPair>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <mutex>
#include <type_traits>

namespace ZolvaInstaller::InstallClient {

using Core::InstallMode;
using Core::Log;

namespace {

void Require(bool present, const char* message)
{
    if (!present) {
        throw Core::InvalidOperationException(QString::fromLatin1(message));
    }
}

// The text made absolute after its variables are resolved.
QString AbsoluteRendered(const QString& text, MetaVariables::MetaVariablesManager& variables)
{
    return Core::IO::GetAbsolutePath(MetaVariables::Render(text, variables));
}

} // namespace

void Installer::LoadProductUnifiedPackages()
{
    // The running strategy works on the graph this would build anew.
    if (RefusedDuringRun("LoadProductUnifiedPackages")) {
        return;
    }
    if (productLoad.isRunning()) {
        Log::LogWarning("Skip LoadProductUnifiedPackages: the graph of the active product is being loaded.");
        return;
    }
    // Whatever the last task changed is seen by the next one.
    productLoad.waitForFinished();
    if (activeProduct && activeProduct->GetPackage()) {
        activeProduct->GetPackage()->SetFileReceiver(fileReceiver.get());
    }
    const quint64 load = ++productLoadNumber;
    SetProductGraphLoading(activeProduct);

    // Parented, so that a facade destroyed before the end takes it along.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load] {
        // A later load of the same product may be running already.
        if (load == productLoadNumber) {
            SetProductGraphLoading(nullptr);
        }
        emit LoadProductUnifiedPackagesComplete(watcher->result());
        watcher->deleteLater();
    });
    productLoad = QtConcurrent::run(QThreadPool::globalInstance(), [this] { return LoadActiveProductGraph(); });
    watcher->setFuture(productLoad);
}

void Installer::WaitForProductLoad() const
{
    productLoad.waitForFinished();
}

bool Installer::LoadActiveProductGraph()
{
    // Nothing leaves the task: the future carries only the result.
    try {
        if (productLoadFault) {
            productLoadFault();
        }
        if (!activeProduct || activeProduct->CreateProductGraph() != Core::ReturnCode::Success) {
            Log::LogError("Cannot create graph for active product.");
            return false;
        }
        const std::lock_guard<GraphMutex> hold(activeProduct->GetGraph()->mutex);
        // The graph exists and its lock is held: from here the lock keeps
        // the other threads out, and the selection and size steps below
        // find the graph like any caller.
        SetProductGraphLoading(nullptr);
        ApplyDefaultFilters();
        ApplyDownloadOnlySelection();
        return true;
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Error product load: %1.").arg(exception.GetReason()));
        // The reason is what the user needs: an unreadable folder, an empty
        // listing, a manifest that does not load.
        Log::LogUserInterfaceError(exception.GetReason());
    } catch (const std::exception& exception) {
        Log::LogError(QString("Error product load: %1.").arg(QString::fromLocal8Bit(exception.what())));
        Log::LogUserInterfaceError(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        Log::LogError("Error product load: unknown exception.");
    }
    return false;
}

void Installer::ApplyDefaultFilters()
{
    Require(activeProduct, "<Installer>: Cannot get active product, it is null.");
    ComponentGraph* graph = activeProduct->GetGraph();
    Require(graph, "<Installer>: Cannot get active product's graph, it is null.");
    Require(metaVariables != nullptr, "<Installer>: Cannot get metaVariablesManager, it is null.");

    const std::lock_guard<GraphMutex> hold(graph->mutex);
    metaVariables->ClearUpdatableValues();
    FetchLatestEclipsePath();
    PreRequisiteManager::ExecutedPrerequisites results;
    ApplyFilters(*activeProduct, installMode, results);
    ProcessPreRequisitesResultsSync(results, DataModel::PreRequisiteSequence::afterLoading);
}

void Installer::ApplyFilters(Product& product, InstallMode mode, PreRequisiteManager::ExecutedPrerequisites& results)
{
    ComponentGraph* graph = product.GetGraph();
    Require(graph, "<Installer>: Cannot get active product's graph, it is null.");
    Package* package = product.GetPackage();
    Require(package, "<Installer>: Cannot get active product's package, it is null.");
    Require(stowkeeperHandle != nullptr, "<Installer>: Cannot get stowkeeper, it is null.");
    Require(installerManifest != nullptr, "<Installer>: Cannot get installer manifest, it is null.");
    Require(metaVariables != nullptr, "<Installer>: Cannot get metaVariablesManager, it is null.");

    const std::lock_guard<GraphMutex> hold(graph->mutex);
    const QString packageId = package->GetObjectId();

    switch (mode) {
    case InstallMode::Install:
    case InstallMode::Modify:
    case InstallMode::Repair:
    case InstallMode::Remove: {
        Require(currentInstance != nullptr, "<Installer>: Cannot get current instance, it is null.");
        // The first run that changes something makes the database; a listing
        // or a refused command never gets here.
        StowkeeperCommon::DB::CacheDatabase* database = stowkeeperHandle->CreateDB();
        Require(database, "<Installer>: Cannot get stowkeeper's database, it is null.");
        const QString installerCache = AbsoluteRendered(
            Core::IO::JoinPath(MetaVariables::Render(currentInstance->GetInstallerCacheDir(), *metaVariables),
                               installerManifest->GetId(), packageId),
            *metaVariables);
        const QString packagesCache = AbsoluteRendered(stowkeeperHandle->GetUnifiedPackagesCachePath(), *metaVariables);
        const QString downloadCache = AbsoluteRendered(GetDownloadCacheLocation(), *metaVariables);
        const DataModel::PreRequisites prerequisites = installerManifest->GetPreRequisites();
        std::unique_ptr<BaseFilterAction> action;
        const auto make = [&](auto* kind) {
            using Action = std::remove_pointer_t<decltype(kind)>;
            action = std::make_unique<Action>(graph, package, database, installerCache, packagesCache, downloadCache,
                                              prerequisites, &results, metaVariables.get());
        };
        if (mode == InstallMode::Install) {
            make(static_cast<InstallFilterAction*>(nullptr));
        } else if (mode == InstallMode::Modify) {
            make(static_cast<ModifyFilterAction*>(nullptr));
        } else if (mode == InstallMode::Repair) {
            make(static_cast<RepairFilterAction*>(nullptr));
        } else {
            make(static_cast<RemoveFilterAction*>(nullptr));
        }
        action->Execute();
        break;
    }
    case InstallMode::Download: {
        const QString packagesCache = AbsoluteRendered(stowkeeperHandle->GetUnifiedPackagesCachePath(), *metaVariables);
        DownloadFilterAction(graph, packagesCache, GetDownloadLocation(), package->GetManifest()).Execute();
        break;
    }
    default:
        break;
    }
}

void Installer::ApplyDownloadOnlySelection()
{
    if (installMode != InstallMode::Install || !activeProduct || !activeProduct->GetPackage()) {
        return;
    }
    Package* package = activeProduct->GetPackage();
    const DataModel::DownloadConfigurationManifest* config = package->GetDownloadConfig();
    if (!config) {
        return;
    }
    // The note is unsigned: it may choose among the components of the signed
    // graph, each as it is there, or it chooses nothing.
    QSet<QPair<QString, Core::Version>> offered;
    {
        const MarksReset marks(activeProduct->GetGraph()->pool);
        DFS(activeProduct->GetGraph()->root, [&](ComponentNode* node) {
            if (const DataModel::UnifiedPackageManifest* manifest = node->GetManifest()) {
                offered.insert({manifest->GetId(), manifest->GetVersion()});
            }
        });
    }
    QList<QString> ids;
    for (const DataModel::Manifest& entry : config->GetPackages()) {
        if (!offered.contains({entry.GetId(), entry.GetVersion()})) {
            Log::LogWarning(QString("The download configuration of the package '%1' lists the component '%2' %3, "
                                    "which the product's signed manifests do not hold; its selection is not used.")
                                .arg(package->GetObjectId(), entry.GetId(), entry.GetVersion().ToString()));
            return;
        }
        ids.append(entry.GetId());
    }
    if (ids.isEmpty()) {
        return;
    }
    QList<QString> notFound;
    SelectComponentsByList(ids, notFound);
    CalculateSizeFilter();
    // Synchronous: the graph is not ready for anyone yet, so no signal.
    ideIntegrationSetter->ComputeIDEIntegration(activeProduct->GetGraph(), installMode, package, true);
}

} // namespace ZolvaInstaller::InstallClient
