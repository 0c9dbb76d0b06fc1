// Selection requests, sizes and the lock of the active product's graph.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/package/component_selector.h"
#include "installclient/package/product.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

// Marks one product as having its graph loaded; ActiveGraph hides the graph of that product until
// another value is stored. There is a single slot, so marking a second product unmarks the first,
// and storing null unmarks whichever was there.
void Installer::SetProductGraphLoading(Product* product)
{
    productGraphLoading.store(product);
}

// The null test matters: with nothing loading the slot holds null, and a null product would
// otherwise compare equal and count as loading.
bool Installer::IsProductGraphLoading(const Product* product) const
{
    return product && productGraphLoading.load() == product;
}

// Gives null both without an active product and while that product's graph is loading, so callers
// must test the result or go through RequireActiveGraph.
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

// The run check comes before the graph is asked for, so a request made during a run is logged and
// dropped rather than ending in an exception.
void Installer::SelectComponent(const Index& component, const QList<Index>& parents)
{
    if (RefusedDuringRun("SelectComponent")) {
        return;
    }
    emit RequestComponentSelection(RequireActiveGraph(), component, parents);
}

void Installer::SelectAllComponents(bool syncMode)
{
    if (RefusedDuringRun("SelectAllComponents")) {
        return;
    }
    ComponentGraph* graph = RequireActiveGraph();
    // In this mode the call only emits the request, so the selection may not be done yet on
    // return; the other mode returns after SelectAll has finished.
    if (!syncMode) {
        emit RequestAllComponentsSelection(graph, false);
        return;
    }
    // The selector lives on the worker thread; called here it runs on this
    // one, under the lock its queued requests take too.
    const auto hold = LockGraph(graph);
    componentSelector->SelectAll(graph, true);
}

// A refusal returns false and leaves notSelected as the caller passed it, so an empty list alone
// does not mean that every id was selected.
bool Installer::SelectComponentsByList(const QList<QString>& ids, QList<QString>& notSelected)
{
    if (RefusedDuringRun("SelectComponentsByList")) {
        return false;
    }
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    return componentSelector->SelectByList(graph, ids, notSelected, true);
}

bool Installer::AddComponentsByList(const QList<QString>& ids, QList<QString>& notSelected)
{
    if (RefusedDuringRun("AddComponentsByList")) {
        return false;
    }
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    return componentSelector->SelectByList(graph, ids, notSelected, false);
}

// Only asks, so it is answered during a run too. An empty list can also mean that there is no
// graph to look in yet.
QList<std::pair<QString, DisableState>> Installer::DisabledAmong(const QList<QString>& ids) const
{
    ComponentGraph* graph = ActiveGraph();
    if (!graph || !graph->pool) {
        return {};
    }
    const auto hold = LockGraph(graph);
    return ComponentSelector::DisabledAmong(graph, ids);
}

void Installer::DeselectComponent(const Index& component)
{
    if (RefusedDuringRun("DeselectComponent")) {
        return;
    }
    emit RequestComponentDeselection(RequireActiveGraph(), component);
}

void Installer::TryToDeselectComponent(const Index& component, const QList<Index>& parentsToIgnore)
{
    if (RefusedDuringRun("TryToDeselectComponent")) {
        return;
    }
    emit TryComponentDeselection(RequireActiveGraph(), component, parentsToIgnore);
}

void Installer::UpdateComponentsSize()
{
    try {
        CalculateSizeFilter();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Exception occured during update of components size: '%1'").arg(exception.GetReason()));
    }
    // Sent after a caught failure as well, so the signal does not prove that the sizes are new.
    emit ComponentsSizeChanged();
}

void Installer::CalculateSizeFilter()
{
    ComponentGraph* graph = RequireActiveGraph();
    // The filter reads the cache folders once, when it is made: it keeps
    // what it has measured in them until the product changes.
    PrepareSizeFilter();
    // Taken only after the filter is prepared, so that others waiting for the graph are not held
    // up while cache folders are read.
    const auto hold = LockGraph(graph);
    sizeFilter->Execute();
}

// Returns the stored figure and calculates nothing. A result of 0 may also mean that no graph is
// available; StartInstallation then leaves the size out of its log.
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
    // The value is copied before the lock is released, as locals are destroyed after the return
    // expression is evaluated.
    return graph->installationSize;
}

} // namespace ZolvaInstaller::InstallClient
