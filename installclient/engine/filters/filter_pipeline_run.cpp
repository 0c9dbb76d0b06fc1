/*
 * Wraps one run of a filter sequence in the graph's lock and a pair of log lines. The caller's
 * callback adds the steps, so this code knows the mode only as a word for the log.
 */
#include "installclient/engine/filters/filter_pipeline_run.h"

#include "core/log/log.h"
#include "core/sequence/execution_sequence.h"
#include "installclient/engine/component_graph.h"

#include <mutex>

namespace ZolvaInstaller::InstallClient {

namespace {

QString ModeName(Core::InstallMode mode)
{
    switch (mode) {
    case Core::InstallMode::Install:
        return "install";
    case Core::InstallMode::Modify:
        return "modify";
    case Core::InstallMode::Repair:
        return "repair";
    case Core::InstallMode::Remove:
        return "remove";
    case Core::InstallMode::Download:
        return "download";
    default:
        return "default";
    }
}

} // namespace

void RunFilterPipeline(ComponentGraph* graph, Core::InstallMode mode,
                       const std::function<void(Core::Sequence::ExecutionSequence&)>& addSteps)
{
    // Declared outside the if so that the lock lasts to the end of the function, past the
    // destruction of the sequence in the inner block.
    std::unique_lock<GraphMutex> hold;
    if (graph) {
        hold = std::unique_lock<GraphMutex>(graph->mutex);
    }
    const QString name = ModeName(mode);
    Core::Log::LogInfo(QString("Run %1 filters sequence").arg(name));
    {
        Core::Sequence::ExecutionSequence sequence;
        addSteps(sequence);
        sequence.Execute();
    }
    // Capitalises the first letter only: "modify" is split into "M" and "odify".
    Core::Log::LogInfo(QString("%1%2 filters sequence - done.").arg(name.left(1).toUpper(), name.mid(1)));
}

} // namespace ZolvaInstaller::InstallClient
