/*
 * Carries a removal from the graph to the final clean-up. The sequence is generated under the
 * graph lock and run by an executor without it; what follows depends on the status in the
 * executor's Finished signal. Success leads to the installation folder clean-up and then the
 * deletion of the package's cache folder, while any other status brings an existing state manifest
 * in that folder up to date. Both outcomes take the graph lock again for their own short reads.
 */
#include "installclient/installerstate/remove_strategy.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "database/session.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/graph_state.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "installclient/package/installer_cache_copy.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::InstallerState {

using Core::Log;

namespace {

// The second text announces the cache deletion, which belongs to a successful run only; the %1 in
// the third is the place for the status.
const BaseStrategy::CompletionTexts removeTexts{
    "Remove execution - finished.",
    "Remove sequence execution is completed successfully. Remove installer cache of the package.",
    "Remove sequence execution status: %1"};

} // namespace

RemoveStrategy::RemoveStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                               std::shared_ptr<ISequenceExecutorFactory> executors)
    : BaseStrategy(std::move(sequenceCreator)), executors(std::move(executors))
{
}

void RemoveStrategy::Execute()
{
    RunGuarded("remove", [this] { Run(); });
}

void RemoveStrategy::Run()
{
    RequireGraph();
    std::unique_ptr<IOperationsSequence> sequence;
    {
        // The dumps walk the graph and the sequence is read from it, while
        // the facade queries it; the executor's run below does not hold the
        // lock.
        const auto hold = LockGraph(graph);
        // Dumped before generation, so the graph is on record even when no sequence comes out of
        // it.
        DumpGraphAsDot(graph, ".before_remove");
        DumpGraphState(graph, true);
        Log::LogInfo("Start remove execution. Generate remove sequence.");
        sequenceCreator->SetRemoveSessionId(StowkeeperCommon::Session::GenerateSessionId());
        sequence = CreateSequence("remove", [this] { return sequenceCreator->CreateRemoveSequence(graph); });
    }
    if (!sequence || CancelledBeforeStart()) {
        return;
    }
    std::unique_ptr<ISequenceExecutor> created(executors->Create(std::move(sequence), downloadManager));
    Log::Instance().Message(Log::info, true, QString("Start remove sequence execution."));
    Log::LogInfo("Start remove sequence execution.");
    ISequenceExecutor* running = created.get();
    ForwardProgress(running, false);
    // The context object is the executor, not the strategy, so destroying the strategy does not
    // end this connection: the strategy must outlive the run. Being direct, the handler runs on
    // the emitting thread before the emit returns.
    connect(
        running, &ISequenceExecutor::Finished, running,
        [this, running](ExecutionStatus status) {
            // Covers a failure and a stop alike, and comes before Complete so that the record is
            // settled when the end is reported.
            if (status != ExecutionStatus::Success) {
                RecordPartialRemoval();
            }
            Complete(status, removeTexts, [this] {
                // The clean-up is optional, and calling an empty std::function would throw.
                if (installFolderCleanUp) {
                    installFolderCleanUp();
                }
                RemovePackageCache();
                return true;
            });
            running->deleteLater();
        },
        Qt::DirectConnection);
    RunInFolder(std::move(created), downloadCacheLocation, "downloadCacheLocation");
}

// An absent package is passed on as an empty object id. Callers must test the result for empty
// before building a path from it.
QString RemoveStrategy::PackageCacheFolder(const QString& refusal) const
{
    return InstallerCacheCopyFolder(installerCacheLocation, package ? package->GetObjectId() : QString(), refusal);
}

void RemoveStrategy::RemovePackageCache() const
{
    // The id is copied out under the lock and the files are deleted after its release, so queries
    // on the graph do not wait for the disk. It stays empty when the graph, its root or the
    // manifest is absent.
    QString product;
    {
        const auto hold = LockGraph(graph);
        if (graph && graph->root && graph->root->GetManifest()) {
            product = graph->root->GetManifest()->GetObjectId();
        }
    }
    RemoveInstallerCacheCopy(installerCacheLocation, package ? package->GetObjectId() : QString(), product);
}

void RemoveStrategy::RecordPartialRemoval() const
{
    const QString folder = PackageCacheFolder("The state manifest of '%1' is not updated");
    // Only a record that is there is brought up to date; none is made.
    if (folder.isEmpty() || !QFileInfo(Core::IO::JoinPath(folder, Core::stateManifestFileName)).isFile()) {
        return;
    }
    Log::LogInfo(QString("The removal stopped part-way; recording what is still installed in '%1'.").arg(folder));
    // A record that cannot be written is only a warning: the removal already has its status, and
    // the handler must still reach Complete.
    try {
        const auto hold = LockGraph(graph);
        // Takes the cache root rather than folder, as the package finds its own folder below it.
        // The package is not null here: without one the object id is empty, names no folder, and
        // the method has already returned.
        if (package->UpdateStateManifest(installerCacheLocation) != Core::ReturnCode::Success) {
            Log::LogWarning(QString("The state manifest in '%1' could not be updated.").arg(folder));
        }
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("The state manifest in '%1' could not be updated: %2").arg(folder, exception.GetReason()));
    }
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
