/*
 * Runs an install, modify or repair through one shared Run, with the differences held in the Road
 * that the constructor picks. Under the graph lock the prerequisite filter adjusts the selection,
 * the graph is dumped and the sequence is generated from what is left. With the lock released, the
 * package is cached, the user log is placed and an executor starts in the download cache folder.
 * Session ids must reach the sequence creator before it builds the sequence, and the executor's
 * signals are connected before it runs, because the result comes back through Finished.
 */
#include "installclient/installerstate/install_strategy.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "database/session.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/graph_state.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::InstallerState {

using Core::Log;

InstallStrategy::InstallStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                                 std::shared_ptr<ISequenceExecutorFactory> executors)
    : InstallStrategy(std::move(sequenceCreator), std::move(executors),
                      Road{"install/modify",
                           "install",
                           ".before_install",
                           Core::InstallMode::Install,
                           false,
                           {"Install execution - finished.", "Install sequence execution is completed successfully.",
                            "Install sequence execution status: %1"}})
{
}

// Both public constructors end here. Run reads the road for its log texts, the filter mode and the
// choice of sequence, so a run's kind is fixed for the life of the object.
InstallStrategy::InstallStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                                 std::shared_ptr<ISequenceExecutorFactory> executors, Road road)
    : BaseStrategy(std::move(sequenceCreator)), executors(std::move(executors)), road(std::move(road))
{
}

// Adds no steps of its own. The true flag makes Run ask for the repair sequence and makes
// GiveSessionIds share one id between install and repair.
RepairStrategy::RepairStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                               std::shared_ptr<ISequenceExecutorFactory> executors)
    : InstallStrategy(std::move(sequenceCreator), std::move(executors),
                      Road{"repair",
                           "repair",
                           ".before_repair",
                           Core::InstallMode::Repair,
                           true,
                           {"Repair execution - finished.", "Repair sequence execution is completed successfully.",
                            "Repair sequence execution status: %1"}})
{
}

void InstallStrategy::Execute()
{
    // Run has no exception handler and relies on this guard to turn a throw, such as a failed
    // CacheTo, into a failed completion.
    RunGuarded(road.name, [this] { Run(); });
}

void InstallStrategy::Run()
{
    // Must come before the locked block, which dereferences graph and graph->root without a test
    // of its own.
    RequireGraph();
    // Checked before the filter runs, so the graph is still unchanged when this throws.
    if (!package) {
        throw Core::InvalidOperationException("Strategy execution is invoked without a package.");
    }
    Log::LogInfo(QString("Start %1 execution. Apply prerequisites filter.").arg(road.name));
    std::unique_ptr<IOperationsSequence> sequence;
    bool rootSelected = false;
    {
        // The filter changes the graph and the sequence is read from it: the
        // facade's queries wait until both are done. The executor's run
        // below does not hold the lock.
        const auto hold = LockGraph(graph);
        // Has to run first: the dumps, the root's selection and the sequence all reflect the graph
        // as the filter leaves it.
        PreRequisitesFilter(graph, graph->root->metaVariables.get(), road.filterMode,
                            DataModel::PreRequisiteSequence::installCondition, {}, nullptr)
            .Execute();
        DumpGraphAsDot(graph, road.dumpSuffix);
        DumpGraphState(graph, true);
        rootSelected = graph->root->IsSelected();
        if (rootSelected) {
            Log::LogInfo(QString("Generate %1 sequence.").arg(road.name));
            GiveSessionIds();
            sequence = CreateSequence(road.name, [this] {
                return road.repair ? sequenceCreator->CreateRepairSequence(graph, package)
                                   : sequenceCreator->CreateModifySequence(graph, package);
            });
        } else {
            // For a repair the text ends in "Nothing to repair."
            const QString reason =
                QString("After applying install condition filter, root node is deselected. Nothing to %1.")
                    .arg(road.nothingTo);
            Log::LogError(reason);
            Log::LogUserInterfaceError(reason);
        }
    }
    // Emitted outside the locked block, so directly connected slots run without this hold on the
    // graph.
    if (!rootSelected) {
        emit ExecutionCompleted(ExecutionStatus::Fail);
        return;
    }
    // Nothing is emitted here, so both calls have to report their own ending. With no sequence the
    // cancel check is skipped, which keeps it to one report.
    if (!sequence || CancelledBeforeStart()) {
        return;
    }
    // Owned here until it runs: a run that ends before deletes it.
    std::unique_ptr<ISequenceExecutor> created(executors->Create(std::move(sequence), downloadManager));
    // CacheTo throws when it cannot copy; the executor is then deleted with no operation of the
    // sequence run.
    Log::LogInfo(QString("Create installer cache of the package in '%1', before sequence execution start.")
                     .arg(installerCacheLocation));
    package->CacheTo(installerCacheLocation);
    PlaceUserLog();
    const QString started = QString("Start %1 sequence execution.").arg(road.name);
    Log::Instance().Message(Log::info, true, started);
    Log::LogInfo(started);

    // The last statement moves from created, so the connections need a pointer taken beforehand.
    ISequenceExecutor* running = created.get();
    ForwardProgress(running);
    connect(running, &ISequenceExecutor::Finished, this,
            [this](ExecutionStatus status) { Complete(status, road.texts); });
    // Deletion is deferred because the executor is still emitting Finished when this slot is
    // called.
    connect(running, &ISequenceExecutor::Finished, running, &QObject::deleteLater);

    RunInFolder(std::move(created), downloadCacheLocation, "downloadCacheLocation");
}

// A repair draws two ids: if they are A and then B, install and repair get A and rollback gets B.
// An install or modify draws three, one each for install, rollback and remove, and also hands over
// the cache database.
void InstallStrategy::GiveSessionIds()
{
    // The ids of one process never repeat, even within one microsecond.
    const auto next = [] { return StowkeeperCommon::Session::GenerateSessionId(); };
    if (road.repair) {
        const QString repair = next();
        sequenceCreator->SetInstallSessionId(repair);
        sequenceCreator->SetRollbackSessionId(next());
        sequenceCreator->SetRepairSessionId(repair);
        return;
    }
    sequenceCreator->SetInstallSessionId(next());
    sequenceCreator->SetRollbackSessionId(next());
    sequenceCreator->SetRemoveSessionId(next());
    sequenceCreator->SetCacheDb(cacheDatabase);
}

// Tells the package where its user log belongs: the current log's file name under "logs" in the
// installation directory. A log named run.log with the directory /opt/app gives
// /opt/app/logs/run.log. Only the path is set; this method copies no file.
void InstallStrategy::PlaceUserLog()
{
    const QString fileName = QFileInfo(Log::GetLogFilePath(true)).fileName();
    const QString installDir =
        graph->root->metaVariables ? graph->root->metaVariables->GetValue(Core::installDirVariableName, false).toString()
                                   : QString();
    // Without a file name the path would name just the folder, so the package's setting is left
    // alone.
    if (!fileName.isEmpty()) {
        package->SetUserLogFileLocation(Core::IO::JoinPath(installDir, "logs", fileName));
    }
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
