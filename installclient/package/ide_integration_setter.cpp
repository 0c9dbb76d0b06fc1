/*
 * Runs the IDE integration data filter over the component graph while holding it. The slot is the
 * form for queued requests: it passes false for syncMode, so the finished signal ends the request.
 */
#include "installclient/package/ide_integration_setter.h"

#include "core/log/log.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"

namespace ZolvaInstaller::InstallClient {

void IDEIntegrationSetter::ComputeIDEIntegration(ComponentGraph* graph, Core::InstallMode installMode, Package* package,
                                                 bool syncMode)
{
    Core::Log::LogInfo("SetIDEIntegrationAfterComponentSelection");
    const QList<DataModel::IDEType> types{DataModel::IDEType::Eclipse, DataModel::IDEType::Xcode};
    {
        // The inner block ends the hold before the signal goes out, so a directly connected
        // receiver does not run inside it.
        const auto hold = LockGraph(graph);
        IDEIntegrationDataFilter filter(graph, installMode, package, types);
        filter.Execute();
    }
    if (!syncMode) {
        emit SetIDEIntegrationFinished();
    }
}

void IDEIntegrationSetter::SetIDEIntegrationAfterComponentSelection(ComponentGraph* graph,
                                                                    Core::InstallMode installMode, Package* package)
{
    ComputeIDEIntegration(graph, installMode, package, false);
}

} // namespace ZolvaInstaller::InstallClient
