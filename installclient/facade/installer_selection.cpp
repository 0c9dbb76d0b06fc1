// Selection requests, sizes and the lock of the active product's graph.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "datamodel/documents/installer_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/package/component_selector.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

void Installer::SetProductGraphLoading(Product* product)
{
    productGraphLoading.store(product);
}

bool Installer::IsProductGraphLoading(const Product* product) const
{
    return product && productGraphLoading.load() == product;
}

ComponentGraph* Installer::ActiveGraph() const
{
    if (!activeProduct || IsProductGraphLoading(activeProduct)) {
        return nullptr;
    }
    return activeProduct->GetGraph();
}

ComponentGraph* Installer::RequireActiveGraph() const
{
    ComponentGraph* graph = ActiveGraph();
    if (!graph) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot get active product's graph: active product or graph is null.");
    }
    return graph;
}

void Installer::SelectComponent(const Index& component, const QList<Index>& parents)
{
    emit RequestComponentSelection(RequireActiveGraph(), component, parents);
}

void Installer::SelectAllComponents(bool syncMode)
{
    ComponentGraph* graph = RequireActiveGraph();
    if (!syncMode) {
        emit RequestAllComponentsSelection(graph, false);
        return;
    }
    // The selector lives on the worker thread; called here it runs on this
    // one, under the lock its queued requests take too.
    const auto hold = LockGraph(graph);
    componentSelector->SelectAll(graph, true);
}

bool Installer::SelectComponentsByList(const QList<QString>& ids, QList<QString>& notSelected)
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    return componentSelector->SelectByList(graph, ids, notSelected, true);
}

bool Installer::AddComponentsByList(const QList<QString>& ids, QList<QString>& notSelected)
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    return componentSelector->SelectByList(graph, ids, notSelected, false);
}

void Installer::DeselectComponent(const Index& component)
{
    emit RequestComponentDeselection(RequireActiveGraph(), component);
}

void Installer::TryToDeselectComponent(const Index& component, const QList<Index>& parentsToIgnore)
{
    emit TryComponentDeselection(RequireActiveGraph(), component, parentsToIgnore);
}

void Installer::UpdateComponentsSize()
{
    try {
        CalculateSizeFilter();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Exception occured during update of components size: '%1'").arg(exception.GetReason()));
    }
    emit ComponentsSizeChanged();
}

void Installer::CalculateSizeFilter()
{
    ComponentGraph* graph = RequireActiveGraph();
    Package* package = activeProduct->GetPackage();

    // The cache folders are read once per filter: it keeps what it has
    // measured in them until the product changes.
    QString installerCachePath;
    QString unifiedPackagesCachePath;
    if (!sizeFilter && stowkeeperHandle && stowkeeperHandle->GetManifest()) {
        bool resolved = false;
        unifiedPackagesCachePath =
            metaVariables->ResolveAllNames(stowkeeperHandle->GetUnifiedPackagesCachePath(), resolved);
        if (!resolved) {
            Log::LogError(QString("Fail to resolve unified packages cache path '%1'").arg(unifiedPackagesCachePath));
            unifiedPackagesCachePath.clear();
        }
    }
    if (!sizeFilter && installerManifest && currentInstance) {
        bool resolved = false;
        installerCachePath =
            Core::IO::JoinPath(metaVariables->ResolveAllNames(currentInstance->GetInstallerCacheDir(), resolved),
                               installerManifest->GetId(), package ? package->GetObjectId() : QString());
        if (!resolved) {
            Log::LogError(QString("Fail to resolve installer cache path '%1'").arg(installerCachePath));
            installerCachePath.clear();
        }
    }
    const QString location =
        installMode == Core::InstallMode::Download ? GetDownloadLocation() : GetDownloadCacheLocation();

    const auto hold = LockGraph(graph);
    if (sizeFilter) {
        sizeFilter->SetDownloadFolder(location);
        sizeFilter->SetInstallMode(installMode);
    } else {
        sizeFilter = std::make_unique<SizeFilter>(graph, installMode, installerCachePath, unifiedPackagesCachePath,
                                                  location, package ? package->GetLocation() : QString(),
                                                  package ? QList<QString>(package->GetLoadedContentManifests())
                                                          : QList<QString>(),
                                                  package ? package->GetManifest() : nullptr);
    }
    sizeFilter->Execute();
}

qint64 Installer::GetDownloadTotalSizeEstimationInBytes() const
{
    ComponentGraph* graph = ActiveGraph();
    if (!graph) {
        Log::LogError("Attempt to get download size from an empty graph");
        return 0;
    }
    const auto hold = LockGraph(graph);
    return graph->downloadSize;
}

qint64 Installer::GetInstallationSizeInBytes() const
{
    ComponentGraph* graph = ActiveGraph();
    if (!graph) {
        Log::LogError("Attempt to get installation size from an empty graph");
        return 0;
    }
    const auto hold = LockGraph(graph);
    return graph->installationSize;
}

} // namespace ZolvaInstaller::InstallClient
