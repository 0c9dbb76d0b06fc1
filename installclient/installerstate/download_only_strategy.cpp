/*
 * Runs a download-only job: names a fresh result folder, builds a download sequence from the
 * component graph, hands it to an executor and, when that succeeds, adds the package's data to the
 * packages folder. The package has to be set before the location, and the location before Execute,
 * since the paths used later derive from the result folder. The executor's Finished signal leads
 * to the closing work, which uses the package and the graph again, so both must outlive the run.
 */
#include "installclient/installerstate/download_only_strategy.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_state.h"
#include "installclient/installerstate/i_strategy_package.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

using Core::Log;

DownloadOnlyStrategy::DownloadOnlyStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                                           std::shared_ptr<ISequenceExecutorFactory> executors)
    : BaseStrategy(std::move(sequenceCreator)), executors(std::move(executors))
{
}

// The package's object id names the folder: location "/d" and id "p1" give the candidate "/d/p1",
// while without a package the candidate is "/d" itself.
void DownloadOnlyStrategy::SetDownloadLocation(const QString& location)
{
    downloadLocation = location;
    QString candidate = location;
    if (package) {
        candidate = Core::IO::JoinPath(location, package->GetObjectId());
    } else {
        Log::LogWarning("<SetDownloadLocation> BUG: Current package is unset, cannot obtain package ID to include in "
                        "download location");
    }
    // The folder is only named here; RunInFolder makes it when the run starts.
    resultLocation = Core::IO::GetUserFriendlyNonExistingFileName(candidate, 1024);
    emit DownloadLocationResultAssigned(resultLocation);
}

QString DownloadOnlyStrategy::GetPackagesLocation() const
{
    return Core::IO::JoinPath(resultLocation, "packages");
}

void DownloadOnlyStrategy::Execute()
{
    RunGuarded("download", [this] { Run(); });
}

void DownloadOnlyStrategy::Run()
{
    // Comes before graph->root is read below; it throws when there is no root, and RunGuarded
    // turns that into a failed run.
    RequireGraph();
    std::unique_ptr<IOperationsSequence> sequence;
    bool rootSelected = false;
    {
        // The dump walks the graph and the sequence is read from it, while
        // the facade queries it; the executor's run below does not hold the
        // lock.
        const auto hold = LockGraph(graph);
        DumpGraphState(graph, true);
        Log::LogInfo("Start download-only execution.");
        // Both caches point into the result folder, and this has to precede the building of the
        // sequence, which uses the creator's settings.
        SetCacheLocations(GetPackagesLocation(), GetPackagesLocation());
        rootSelected = graph->root->IsSelected();
        if (rootSelected) {
            Log::LogInfo("Generate download sequence.");
            sequence = CreateSequence("download", [this] {
                return sequenceCreator->CreateDownloadSequence(graph, package, resultLocation, downloadManager);
            });
        }
    }
    // Reported after the lock is released, so that slots called directly by ExecutionCompleted do
    // not run under it.
    if (!rootSelected) {
        Log::LogError("Root node is deselected. Nothing to download.");
        emit ExecutionCompleted(ExecutionStatus::Fail);
        return;
    }
    // A stop asked for while the sequence was built cancels, as for the other
    // modes.
    if (!sequence || CancelledBeforeStart()) {
        // ExecutionCompleted has already been emitted by the step that failed or cancelled. The
        // null test comes first, so a failed build is not ended a second time as cancelled.
        return;
    }
    std::unique_ptr<ISequenceExecutor> created(executors->Create(std::move(sequence), downloadManager));
    Log::Instance().Message(Log::info, true, QString("Start download sequence execution."));
    Log::LogInfo("Start download sequence execution.");
    // Kept for the connections, which must be in place before the executor runs; the owning
    // pointer is moved away below.
    ISequenceExecutor* running = created.get();
    ForwardProgress(running);
    connect(running, &ISequenceExecutor::Finished, this, &DownloadOnlyStrategy::DownloadCompleted);
    // Deletion waits for the event loop, so the executor is not destroyed while it is still
    // emitting Finished.
    connect(running, &ISequenceExecutor::Finished, running, &QObject::deleteLater);
    RunInFolder(std::move(created), resultLocation, "download location");
}

void DownloadOnlyStrategy::DownloadCompleted(ExecutionStatus status)
{
    // Only the success text is filled in here; the "%1" of the status text is left for Complete,
    // giving for example "Download sequence execution status: Cancel".
    const CompletionTexts texts{
        "Download execution - finished.",
        QString("Download sequence execution is completed successfully. Create data model structure of the package "
                "in '%1'.")
            .arg(resultLocation),
        "Download sequence execution status: %1"};
    Complete(status, texts, [this] { return WritePackageData(); });
}

bool DownloadOnlyStrategy::WritePackageData()
{
    // Copying needs only the package, so it runs without the graph lock; a failure here skips the
    // configuration manifest.
    try {
        package->CopyDataModel(GetPackagesLocation());
    } catch (const Core::CoreException& exception) {
        Log::LogUserError(QString("Exception occured during copying of data model: '%1'").arg(exception.GetReason()));
        return false;
    }
    try {
        // The configuration is read from the graph's selection.
        const auto hold = LockGraph(graph);
        package->WriteDownloadConfigurationManifest(
            Core::IO::JoinPath(downloadCacheLocation, Core::downloadConfigurationManifestFileName), graph);
    } catch (const Core::CoreException& exception) {
        Log::LogUserError(
            QString("Exception occured during writing of download configuration manifest: '%1'").arg(exception.GetReason()));
        return false;
    }
    return true;
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
