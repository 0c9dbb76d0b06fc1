/*
 * Runs the install, repair, remove and download-only strategies against fakes and checks what a
 * run asks for, in which order, and how it ends. One Record joins the fakes: a test sets failures
 * and the final status in it, and the fakes write down the calls they get. A strategy has the
 * creator build a sequence, the factory turn it into an executor, and the executor's Finished
 * signal bring back the chosen status. The fixture's Execute does this on the test's thread and
 * then delivers deferred deletions, so leftover executors can be counted. One test runs the
 * strategies on a worker instead, to check the graph's lock.
 */
#include "installclient/installerstate/download_only_strategy.h"
#include "installclient/installerstate/install_strategy.h"
#include "installclient/installerstate/remove_strategy.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/null_sequence_creator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace ZolvaInstaller::InstallClient::InstallerState {
namespace {

// Holds both what a test sets up and what the fakes observed. The fakes refer to it, so a test
// starts afresh by assigning a new value to the same object, never by replacing the object.
struct Record {
    QStringList calls;
    QString installSession, rollbackSession, removeSession, repairSession;
    bool databaseGiven = false;
    QString createFailure; // the sequence builder throws this
    QString cacheFailure;  // CacheTo throws this
    QStringList cachedTo;
    QString userLogPath;
    int executorsMade = 0;
    int executorsRun = 0;
    // Executors constructed minus executors destroyed. Zero after a run means that none was
    // leaked, including one that was made but never run.
    int executorsAlive = 0;
    // The status the fake executor reports from Run; the strategy's closing work can still change
    // how the run ends.
    ExecutionStatus finishWith = ExecutionStatus::Success;
    QString objectId = "pkg,v=1";
    QString downloadTo;
    QString copyFailure;
    QStringList copiedTo;
    QStringList configurationsWritten;
    QStringList statesWritten; // the installer-cache roots of state manifests written
    ComponentGraph* watchedGraph = nullptr; // whose lock the fakes look at
    QStringList lockSeen;                    // "create: held", "run: free", ...
};

// Whether another thread finds the graph's lock taken (it is recursive: the
// holding thread itself would always get it).
bool LockedElsewhere(ComponentGraph* graph)
{
    bool taken = false;
    // The probe has to be a thread of its own, because the lock is recursive and would let its
    // present holder in again.
    std::thread probe([&] {
        taken = !graph->mutex.try_lock();
        if (!taken) {
            // A lock the probe did get is given back on the same thread, as the mutex requires;
            // otherwise the probe itself would leave the graph locked.
            graph->mutex.unlock();
        }
    });
    // After the join the probe's write to `taken` can be read without further locking.
    probe.join();
    return taken;
}

// Adds an entry such as "create: held" for the stage. Without a watched graph it does nothing, so
// tests that do not care about the lock start no probe threads.
void NoteLock(Record& record, const char* stage)
{
    if (record.watchedGraph) {
        record.lockSeen.append(QString("%1: %2").arg(stage, LockedElsewhere(record.watchedGraph) ? "held" : "free"));
    }
}

// Empty, because the fakes never look inside a sequence; the factory checks only that it got one.
class FakeSequence final : public IOperationsSequence {};

// Overrides just the calls the tests look at and leaves the others to NullSequenceCreator.
class FakeCreator final : public Testing::NullSequenceCreator {
public:
    explicit FakeCreator(Record& record) : record(record) {}
    void SetInstallSessionId(const QString& id) override { record.installSession = id; }
    void SetRollbackSessionId(const QString& id) override { record.rollbackSession = id; }
    void SetRemoveSessionId(const QString& id) override { record.removeSession = id; }
    void SetRepairSessionId(const QString& id) override { record.repairSession = id; }
    void SetCacheDb(StowkeeperCommon::DB::CacheDatabase*) override { record.databaseGiven = true; }
    std::unique_ptr<IOperationsSequence> CreateModifySequence(ComponentGraph*, IStrategyPackage*) override
    {
        return Make("modify");
    }
    std::unique_ptr<IOperationsSequence> CreateRepairSequence(ComponentGraph*, IStrategyPackage*) override
    {
        return Make("repair");
    }
    std::unique_ptr<IOperationsSequence> CreateRemoveSequence(ComponentGraph*) override { return Make("remove"); }
    std::unique_ptr<IOperationsSequence> CreateDownloadSequence(ComponentGraph*, IStrategyPackage*,
                                                                const QString& location,
                                                                Core::DownloadManager::IDownloadManager*) override
    {
        record.downloadTo = location;
        return Make("download");
    }

private:
    // Notes the lock and the kind before it may throw, so a failed creation still appears in
    // `calls`.
    std::unique_ptr<IOperationsSequence> Make(const QString& kind)
    {
        NoteLock(record, "create");
        record.calls.append(kind);
        if (!record.createFailure.isEmpty()) {
            throw Core::InvalidOperationException(record.createFailure);
        }
        return std::make_unique<FakeSequence>();
    }
    Record& record;
};

// Held while an executor counts itself in or out. A strategy on a worker
// thread deletes its executor there, possibly after its last signal; the
// worker's end that orders this before the test's next look is inside Qt,
// where the thread sanitizer cannot see it.
std::mutex executorCount;

class FakeExecutor final : public ISequenceExecutor {
public:
    explicit FakeExecutor(Record& record) : record(record)
    {
        const std::lock_guard hold(executorCount);
        ++record.executorsAlive;
    }
    ~FakeExecutor() override
    {
        const std::lock_guard hold(executorCount);
        --record.executorsAlive;
    }
    // The run is counted before Finished is emitted, since direct slots end the strategy's run
    // inside that emission. The emission is the last step, and nothing touches the executor after
    // it.
    void Run() override
    {
        NoteLock(record, "run");
        ++record.executorsRun;
        emit Finished(record.finishWith);
    }
    void Stop() override {}
    void StopCurrentOperation() override {}
    void Resume() override {}
    void ResumeCurrentOperation() override {}

private:
    Record& record;
};

class FakeExecutors final : public ISequenceExecutorFactory {
public:
    explicit FakeExecutors(Record& record) : record(record) {}
    // Returns a bare pointer, so the deletion is up to the strategy; the tests check that through
    // executorsAlive. The sequence is destroyed when this returns, as the fake executor does not
    // need it.
    ISequenceExecutor* Create(std::unique_ptr<IOperationsSequence> sequence,
                              Core::DownloadManager::IDownloadManager*) override
    {
        EXPECT_NE(sequence, nullptr);
        ++record.executorsMade;
        return new FakeExecutor(record);
    }

private:
    Record& record;
};

class FakePackage final : public IStrategyPackage {
public:
    explicit FakePackage(Record& record) : record(record) {}
    const DataModel::PackageManifest* GetManifest() const override { return nullptr; }
    QString GetObjectId() const override { return record.objectId; }
    void CacheTo(const QString& location) override
    {
        // Throws before recording, so `cachedTo` lists only the calls that succeeded.
        // CopyDataModel below works the same way.
        if (!record.cacheFailure.isEmpty()) {
            throw Core::CoreException(record.cacheFailure);
        }
        record.cachedTo.append(location);
    }
    void SetUserLogFileLocation(const QString& path) override { record.userLogPath = path; }
    Core::ReturnCode UpdateStateManifest(const QString& root) const override
    {
        // Can write in a const method because the record is held by reference; the package itself
        // does not change.
        record.statesWritten.append(root);
        return Core::ReturnCode::Success;
    }
    void CopyDataModel(const QString& location) override
    {
        if (!record.copyFailure.isEmpty()) {
            throw Core::CoreException(record.copyFailure);
        }
        record.copiedTo.append(location);
    }
    Core::ReturnCode WriteDownloadConfigurationManifest(const QString& path, ComponentGraph*) const override
    {
        record.configurationsWritten.append(path);
        return Core::ReturnCode::Success;
    }

private:
    Record& record;
};

class InstallStrategyTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // An install run uses this open user log twice: the state dump goes into it, and its file
        // name becomes part of the path given to the package.
        ASSERT_FALSE(Core::Log::OpenUserLogFile(logFolder.Path() + "/user.log", false));
        // The dependencies are built before the selection, so that Select works on a complete
        // graph.
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        // The install folder from which the expected user log path /opt/product/logs/user.log is
        // made.
        graph.root->metaVariables->SetVariable(Core::installDirVariableName, "/opt/product");
    }

    // Builds a strategy ready to run, with creator and executor factory writing to the same
    // record. Tests that need other settings change them after this and before Execute.
    template <class Strategy>
    std::unique_ptr<Strategy> Make()
    {
        auto strategy = std::make_unique<Strategy>(std::make_unique<FakeCreator>(record),
                                                   std::make_shared<FakeExecutors>(record));
        strategy->SetCacheLocations(logFolder.Path() + "/installer-cache", logFolder.Path() + "/downloads");
        strategy->SetPackage(&package);
        strategy->SetGraph(&graph);
        strategy->SetCacheDatabase(reinterpret_cast<StowkeeperCommon::DB::CacheDatabase*>(&record)); // only passed on
        return strategy;
    }

    // Runs Execute and the deferred deletions it asked for; returns the
    // statuses of ExecutionCompleted.
    QList<ExecutionStatus> Execute(BaseStrategy& strategy)
    {
        // The connection below writes into this local list, so run a strategy through here only
        // once. The list holds one entry per signal, so comparing it with a single status also
        // proves that there was one completion.
        QList<ExecutionStatus> statuses;
        QObject::connect(&strategy, &IInstallStrategy::ExecutionCompleted,
                         [&](ExecutionStatus status) { statuses.append(status); });
        strategy.Execute();
        // No event loop runs in these tests, so deletions asked for with deleteLater would stay
        // pending. Without this line executorsAlive would still count an executor that is due to
        // go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return statuses;
    }

    // Declared first, since the package below keeps a reference to it and is destroyed before it.
    Record record;
    FakePackage package{record};
    // One product P with the single child A. The graph is made from this object, which therefore
    // comes first.
    Testing::MemoryGraph memory{"P(product): A req"};
    ComponentGraph graph = memory.Graph();
};

TEST_F(InstallStrategyTest, AnInstallRunFiltersDumpsBuildsCachesAndRuns)
{
    auto strategy = Make<InstallStrategy>();
    QSignalSpy progress(strategy.get(), &IInstallStrategy::OperationStarted);
    const qsizetype mark = Mark();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});

    EXPECT_EQ(record.calls, QStringList{"modify"});
    const QStringList ids{record.installSession, record.rollbackSession, record.removeSession};
    // A set drops duplicates, so a size of 3 means that the install, rollback and remove ids all
    // differ.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 3) << qPrintable(ids.join(' '));
    EXPECT_TRUE(record.databaseGiven);
    // The package gets the root of the installer cache, not a folder of its own below it.
    EXPECT_EQ(record.cachedTo, QStringList{logFolder.Path() + "/installer-cache"});
    EXPECT_EQ(record.userLogPath, "/opt/product/logs/user.log");
    EXPECT_EQ(record.executorsRun, 1);
    EXPECT_EQ(record.executorsAlive, 0) << "the executor deletes itself after Finished";
    // The fake executor reports no operations, so the one progress is the final one that goes with
    // a success.
    ASSERT_EQ(progress.count(), 1);
    const QStringList lines = LinesSince(mark);
    for (const char* line : {"MESSAGE Start install/modify execution. Apply prerequisites filter.",
                             "MESSAGE Generate install/modify sequence.",
                             "MESSAGE Start install/modify sequence execution.", "MESSAGE Install execution - finished."}) {
        EXPECT_TRUE(lines.contains(line)) << line;
    }
    // The dump made before the run leaves exactly one file of this kind in the log folder.
    EXPECT_EQ(QDir(logFolder.Path()).entryList({"*.before_install.dot"}).size(), 1);
    EXPECT_TRUE(Testing::FirstLines(Testing::LogTexts(logFolder.Path() + "/user.log")).contains("Graph State Dump."))
        << "the state dump goes to the user log too";
}

TEST_F(InstallStrategyTest, TheGraphLockCoversFilterAndSequenceButNotTheRun)
{
    // Switches on the probes in the creator and the executor, which otherwise note nothing.
    record.watchedGraph = &graph;
    for (const bool repair : {false, true}) {
        record.lockSeen.clear();
        std::unique_ptr<BaseStrategy> strategy;
        if (repair) {
            strategy = Make<RepairStrategy>();
        } else {
            strategy = Make<InstallStrategy>();
        }
        EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});
        // The lock has to be held while the sequence is built from the graph, and be free again
        // once the executor runs; if it were not, queries would block for the whole run.
        EXPECT_EQ(record.lockSeen, (QStringList{"create: held", "run: free"})) << (repair ? "repair" : "install");
    }
}

// Each strategy on a worker thread while this thread reads the components
// and walks the graph with its marks the way the facade's queries do, under
// the graph's lock; a ThreadSanitizer build reports any graph access of the
// strategy's (filter, dumps, sequence, download configuration) that the lock
// does not cover.
TEST_F(InstallStrategyTest, ExecuteOnAWorkerWhileTheComponentsAreQueried)
{
    // Makes each kind only when its turn comes, after the record has been reset. `filters` says
    // whether the conditions on B and C are expected to have an effect.
    const struct {
        const char* name;
        std::function<std::unique_ptr<BaseStrategy>()> make;
        bool filters; // the install-condition filter runs
    } strategies[] = {
        {"install", [this] { return std::unique_ptr<BaseStrategy>(Make<InstallStrategy>()); }, true},
        {"repair", [this] { return std::unique_ptr<BaseStrategy>(Make<RepairStrategy>()); }, true},
        {"remove", [this] { return std::unique_ptr<BaseStrategy>(Make<RemoveStrategy>()); }, false},
        {"download only",
         [this] {
             auto strategy = Make<DownloadOnlyStrategy>();
             strategy->SetDownloadLocation(logFolder.Path() + "/chosen");
             return std::unique_ptr<BaseStrategy>(std::move(strategy));
         },
         false},
    };
    for (const auto& kind : strategies) {
        SCOPED_TRACE(kind.name);
        {
            const std::lock_guard hold(executorCount); // the last kind's executor is gone
            record = Record{};
        }
        // Two components whose install conditions fail: the filter deselects
        // and disables them while this thread reads them.
        Testing::MemoryGraph conditioned("P(product): A req; B rec; C rec");
        DataModel::InstallationCondition condition;
        // With Wanted set to "no" this is false, so a strategy that applies the filter must drop B
        // and C.
        condition.SetExpression("[Wanted] == 'yes'");
        conditioned.Manifest("B").SetInstallationCondition(condition);
        conditioned.Manifest("C").SetInstallationCondition(condition);
        conditioned.packageVariables->SetVariable("Wanted", "no");
        ComponentGraph queried = conditioned.Graph();
        BuildDependenciesFrom(queried, queried.root);
        Select(queried, queried.root, false);
        // B has to start out selected, or its state at the end would say nothing about the filter.
        ASSERT_TRUE(conditioned.Node("B")->IsSelected());
        std::unique_ptr<BaseStrategy> strategy = kind.make();
        // Replaces the fixture's graph, and before the move to the worker, while this thread still
        // owns the strategy.
        strategy->SetGraph(&queried);
        QThread worker;
        strategy->moveToThread(&worker);
        std::atomic<bool> done = false;
        // Direct, so the flag is set on the worker itself. The loop below never processes events,
        // and a queued slot would not help it in time.
        QObject::connect(strategy.get(), &IInstallStrategy::ExecutionCompleted, strategy.get(),
                         [&](ExecutionStatus) { done = true; }, Qt::DirectConnection);
        // Started by the thread's own signal: nothing is handed over in a
        // posted event, whose hand-over the sanitizer cannot see inside Qt.
        // The run waits until this thread is querying, so that the two
        // overlap however the threads are scheduled.
        std::promise<void> querying;
        // A shared future can be copied into the lambda, which a plain future cannot.
        const std::shared_future<void> queryingStarted = querying.get_future().share();
        // Slots run in the order they were connected, so this wait comes before Execute. Both are
        // direct and run on the worker, because a thread emits started from within itself.
        QObject::connect(
            &worker, &QThread::started, strategy.get(), [queryingStarted] { queryingStarted.wait(); },
            Qt::DirectConnection);
        QObject::connect(&worker, &QThread::started, strategy.get(), &IInstallStrategy::Execute,
                         Qt::DirectConnection);
        worker.start();
        qint64 queries = 0;
        bool runLetGo = false;
        while (!done) {
            // Taken anew for each round and held to its end, so that the strategy gets its turns
            // at the graph between rounds.
            const auto hold = LockGraph(&queried);
            for (const ComponentEdge& edge : queried.root->children) {
                // The total is not checked anywhere; adding to it just gives the reads a use.
                queries += edge.node->IsSelected() + int(edge.node->disableState);
            }
            // Declared after the lock and so destroyed before it is released, which keeps its work
            // on the shared marks under the lock.
            const MarksReset marksReset(queried.pool);
            DFS(queried.root, [&](ComponentNode* node) { queries += node->IsSelected(); });
            ++queries;
            // A promise can be set only once. The exchange returns false in the first round and
            // true in later ones, so the worker is released exactly once, while this thread holds
            // the graph's lock.
            if (!std::exchange(runLetGo, true)) {
                querying.set_value(); // one round done: the run may go
            }
            std::this_thread::yield();
        }
        worker.quit();
        worker.wait();
        // The strategy's thread has ended: nothing of it runs any more.
        EXPECT_EQ(record.executorsRun, 1);
        // The two nodes show the two effects of the filter: where it runs, B ends up disabled and
        // C deselected; for removal and download only, both stay as they were.
        EXPECT_EQ(conditioned.Node("B")->IsDisabled(), kind.filters) << "the filter ran on the worker";
        EXPECT_EQ(conditioned.Node("C")->IsSelected(), !kind.filters);
        strategy.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(InstallStrategyTest, ARepairRunUsesOneIdForInstallAndRepairAndAnotherForRollback)
{
    auto strategy = Make<RepairStrategy>();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(record.calls, QStringList{"repair"});
    // Repair shares its id with install, whereas an install run takes a separate id for each of
    // its three sessions.
    EXPECT_EQ(record.installSession, record.repairSession);
    EXPECT_NE(record.rollbackSession, record.installSession);
    EXPECT_FALSE(record.rollbackSession.isEmpty());
    // The strategy was given a database by Make, yet a repair run does not pass it on to the
    // creator; an install run does.
    EXPECT_FALSE(record.databaseGiven);
}

TEST_F(InstallStrategyTest, ARootDeselectedByItsConditionEndsWithFailAndNoIds)
{
    DataModel::InstallationCondition condition;
    condition.SetExpression("[Wanted] == 'yes'");
    // A is the root's required child. Once its condition fails, the root is deselected as well,
    // which leaves nothing to install.
    memory.Manifest("A").SetInstallationCondition(condition);
    memory.packageVariables->SetVariable("Wanted", "no");
    auto strategy = Make<InstallStrategy>();
    const qsizetype mark = Mark();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Fail});
    EXPECT_TRUE(LinesSince(mark).contains(
        "ERROR After applying install condition filter, root node is deselected. Nothing to install."));
    EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(
        "After applying install condition filter, root node is deselected. Nothing to install."));
    // The errors are kept in the log as a whole, not in this fixture, so they are cleared here to
    // stay out of later tests.
    Core::Log::ClearUserInterfaceErrors();
    // Neither ids nor a sequence: the check for a deselected root comes before both.
    EXPECT_TRUE(record.installSession.isEmpty());
    EXPECT_TRUE(record.calls.isEmpty());
}

// Every way a run ends emits ExecutionCompleted once, and an executor that
// was made but not run is deleted.
TEST_F(InstallStrategyTest, EveryEndEmitsOneCompletion)
{
    // `made` and `run` together show how far a run got: 0 and 0 ended before an executor existed,
    // 1 and 0 failed between making and running it, and 1 and 1 ran it.
    struct Case {
        const char* name;
        std::function<void(BaseStrategy&)> prepare;
        ExecutionStatus expected;
        int made; // executors created
        int run;
        QString shown; // the window's one error; empty: none
    };
    const QList<Case> cases{
        {"success with fail",
         [&](BaseStrategy&) { record.finishWith = ExecutionStatus::SuccessWithFail; },
         ExecutionStatus::SuccessWithFail,
         1,
         1,
         {}},
        {"creator fails", [&](BaseStrategy&) { record.createFailure = "Child node is null."; }, ExecutionStatus::Fail,
         0, 0, "Child node is null."},
        {"cache fails",
         [&](BaseStrategy&) {
             // The cache reports its failure itself; the run adds no second line.
             record.cacheFailure = "Failed to create package cache.";
             // FakePackage only throws, so the case logs the error that a real cache would log.
             // Seeing it exactly once then shows that the strategy did not repeat it.
             Core::Log::LogUserInterfaceError(record.cacheFailure);
         },
         ExecutionStatus::Fail, 1, 0, "Failed to create package cache."},
        {"no graph", [](BaseStrategy& s) { s.SetGraph(nullptr); }, ExecutionStatus::Fail, 0, 0,
         "Strategy execution is invoked with uninitialized components graph."},
        {"stopped before", [](BaseStrategy& s) { s.Stop(); }, ExecutionStatus::Cancel, 0, 0, {}},
        {"download cache not creatable",
         [&](BaseStrategy& s) {
             // A plain file stands where a parent folder is needed, so "a-file/downloads" cannot
             // be created, whatever rights the test runs with.
             QFile blocker(logFolder.Path() + "/a-file");
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             s.SetCacheLocations(logFolder.Path() + "/installer-cache", blocker.fileName() + "/downloads");
         },
         ExecutionStatus::Fail, 1, 0,
         "Cannot create the folder '" + logFolder.Path() + "/a-file/downloads'.\n[CannotCreateFolderFileInTheWay|Entry[" +
             logFolder.Path() + "/a-file]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The errors are compared as a whole list, so those of the case before must not remain.
        Core::Log::ClearUserInterfaceErrors();
        record = Record();
        auto strategy = Make<InstallStrategy>();
        c.prepare(*strategy);
        EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{c.expected});
        EXPECT_EQ(record.executorsMade, c.made);
        EXPECT_EQ(record.executorsRun, c.run);
        // Holds for executors that ran and for those that were made but never started.
        EXPECT_EQ(record.executorsAlive, 0);
        EXPECT_EQ(Core::Log::GetUserInterfaceErrors(), c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
    }
    Core::Log::ClearUserInterfaceErrors();
}

class RemoveStrategyTest : public InstallStrategyTest {
protected:
    // A package's cache is the folder named after its object id below the installer cache, here
    // "pkg,v=1". It must match the id in Record.
    QString PackageCache() const { return logFolder.Path() + "/installer-cache/pkg,v=1"; }

    // Puts a file into a nested folder, so that only a recursive removal can get rid of the cache.
    void FillCache()
    {
        ASSERT_TRUE(QDir().mkpath(PackageCache() + "/inner"));
        QFile file(PackageCache() + "/inner/manifest.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(RemoveStrategyTest, SuccessDeletesThePackagesCacheFolderThenReportsProgressAndCompletion)
{
    FillCache();
    auto strategy = Make<RemoveStrategy>();
    QList<QString> order;
    QObject::connect(strategy.get(), &IInstallStrategy::OperationStarted,
                     [&](std::shared_ptr<IInstallProgressInfo> info, bool) {
                         // Notes whether the folder still exists when the progress arrives. The
                         // expected text has no " cache kept", so the deletion must come first.
                         order.append(info->GetMessage() + (QDir(PackageCache()).exists() ? " cache kept" : ""));
                     });
    const qsizetype mark = Mark();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(order, QList<QString>{"Process completed."});
    EXPECT_FALSE(QDir(PackageCache()).exists());
    // Only the package's own folder goes; the root, which can hold other packages, stays.
    EXPECT_TRUE(QDir(logFolder.Path() + "/installer-cache").exists());
    EXPECT_TRUE(LinesSince(mark).contains("MESSAGE Removing cache dir: '" + PackageCache() + "'."));
    EXPECT_EQ(record.calls, QStringList{"remove"});
    EXPECT_FALSE(record.removeSession.isEmpty());
    // A removal sets only the remove id of the ids checked here.
    EXPECT_TRUE(record.installSession.isEmpty());
    EXPECT_EQ(record.executorsAlive, 0);

    // Already gone: still a success.
    auto again = Make<RemoveStrategy>();
    // The first run deleted the folder, so this one finds nothing to remove and must not take that
    // for a failure.
    EXPECT_EQ(Execute(*again), QList<ExecutionStatus>{ExecutionStatus::Success});
}

TEST_F(RemoveStrategyTest, OnlyASuccessTouchesTheCache)
{
    for (ExecutionStatus status : {ExecutionStatus::Rollback, ExecutionStatus::Fail, ExecutionStatus::Cancel}) {
        SCOPED_TRACE(qPrintable(ExecutionStatusName(status)));
        // Makes sure that the cache is there for each status, so that a file found afterwards was
        // really left alone.
        FillCache();
        record.finishWith = status;
        auto strategy = Make<RemoveStrategy>();
        const qsizetype mark = Mark();
        EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{status});
        EXPECT_TRUE(QFile::exists(PackageCache() + "/inner/manifest.json"));
        EXPECT_TRUE(LinesSince(mark).contains("ERROR Remove sequence execution status: " + ExecutionStatusName(status)));
    }
}

// A removal that stopped part-way has removed some components already: the
// package's state manifest is rewritten from the graph before the end is
// reported, so that it no longer records them as installed. A success
// deletes it with the cache; a package without one gets none.
TEST_F(RemoveStrategyTest, ARemovalThatStoppedPartWayRewritesTheStateManifestThatIsThere)
{
    const QString root = logFolder.Path() + "/installer-cache";
    // Five statuses, each with and without a state manifest, make ten runs. Only the four that are
    // not Success and have a manifest may rewrite it.
    for (ExecutionStatus status : {ExecutionStatus::Success, ExecutionStatus::Rollback, ExecutionStatus::Fail,
                                   ExecutionStatus::Cancel, ExecutionStatus::SuccessWithFail}) {
        for (const bool recorded : {true, false}) {
            SCOPED_TRACE(qPrintable(ExecutionStatusName(status) + (recorded ? " with" : " without") + " a record"));
            // Needed in every round, because a Success deletes the whole folder.
            FillCache();
            // A round that kept the cache also leaves its state.json, which would turn the next
            // "without" case into a "with" one.
            QFile::remove(PackageCache() + "/state.json");
            if (recorded) {
                QFile state(PackageCache() + "/state.json");
                ASSERT_TRUE(state.open(QIODevice::WriteOnly));
            }
            record.statesWritten.clear();
            record.finishWith = status;
            auto strategy = Make<RemoveStrategy>();
            // A copy taken when the completion is signalled. Comparing it with the list after the
            // run shows that the writing came before the signal and that nothing was written
            // later.
            QStringList writtenAtTheEnd;
            QObject::connect(strategy.get(), &IInstallStrategy::ExecutionCompleted,
                             [&] { writtenAtTheEnd = record.statesWritten; });
            EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{status});
            const bool rewritten = recorded && status != ExecutionStatus::Success;
            EXPECT_EQ(writtenAtTheEnd, rewritten ? QStringList{root} : QStringList());
            EXPECT_EQ(record.statesWritten, writtenAtTheEnd);
        }
    }
}

TEST_F(RemoveStrategyTest, ACacheLocationOrObjectIdThatDoesNotNameAChildFolderDeletesNothing)
{
    // A canary file in a folder named like the package's cache shows whether a badly formed path
    // led the removal to the wrong place.
    QTemporaryDir working;
    ASSERT_TRUE(QDir().mkpath(working.path() + "/pkg,v=1"));
    QFile canary(working.path() + "/pkg,v=1/canary");
    ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
    canary.close();
    // The current folder belongs to the whole process, so it is restored at the end, before the
    // temporary folder goes.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    struct Case {
        QString location;
        QString objectId;
    };
    // Some of these would reach the canary if simply joined. "relative" with "../pkg,v=1" resolves
    // to pkg,v=1 in the working folder, as does "." with "pkg,v=1"; "sub" with ".." gives the
    // working folder itself. The last two have an absolute location, so the object id alone must
    // rule them out.
    const QList<Case> cases{{"", "pkg,v=1"}, {"relative", "../pkg,v=1"}, {".", "pkg,v=1"},
                            {working.path() + "/sub", ".."}, {working.path() + "/sub", "../pkg,v=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.location + " | " + c.objectId));
        record = Record();
        record.objectId = c.objectId;
        auto strategy = Make<RemoveStrategy>();
        strategy->SetCacheLocations(c.location, logFolder.Path() + "/downloads");
        const qsizetype mark = Mark();
        // Refusing to delete does not change the outcome: the run stays a success and only a
        // warning tells of it.
        EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});
        EXPECT_TRUE(canary.exists());
        EXPECT_FALSE(LevelSince(mark, "WARNING").filter("is not removed").isEmpty());
    }
    QDir::setCurrent(previous);
}

TEST_F(RemoveStrategyTest, ResumeDoesNotUndoAStopAndAStopBeforeExecuteCancels)
{
    FillCache();
    auto strategy = Make<RemoveStrategy>();
    strategy->Stop();
    // Unlike TestStrategy in the base tests, whose Resume clears the flag, a removal keeps its
    // stop request, and Execute then ends with Cancel.
    strategy->Resume();
    EXPECT_TRUE(strategy->IsStopRequested());
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Cancel});
    EXPECT_EQ(record.executorsMade, 0);
    // A cancelled removal must leave the cache, since the package is still installed.
    EXPECT_TRUE(QDir(PackageCache()).exists());
}

class DownloadOnlyStrategyTest : public InstallStrategyTest {
protected:
    // Not created by the fixture, so the first folder name below it is free.
    QString Location() const { return logFolder.Path() + "/chosen"; }
};

TEST_F(DownloadOnlyStrategyTest, EachLocationCallPicksTheNextFreeFolderAndAnnouncesIt)
{
    auto strategy = Make<DownloadOnlyStrategy>();
    QSignalSpy announced(strategy.get(), &IInstallStrategy::DownloadLocationResultAssigned);
    const QString first = Location() + "/pkg,v=1";
    QStringList picked;
    for (int call = 0; call < 3; ++call) {
        strategy->SetDownloadLocation(Location());
        picked.append(strategy->GetResultLocation());
        // A name counts as taken only once its folder exists. Without this line each call would
        // find the same free name, and no " (1)" or " (2)" would appear.
        ASSERT_TRUE(QDir().mkpath(strategy->GetResultLocation()));
    }
    EXPECT_EQ(picked, (QStringList{first, first + " (1)", first + " (2)"}));
    // One announcement per call, the last of them carrying the folder picked last.
    ASSERT_EQ(announced.count(), 3);
    EXPECT_EQ(announced.last().first().toString(), first + " (2)");
}

TEST_F(DownloadOnlyStrategyTest, ASuccessfulDownloadLeavesTheManifestsInPackages)
{
    auto strategy = Make<DownloadOnlyStrategy>();
    strategy->SetDownloadLocation(Location());
    const QString packages = strategy->GetResultLocation() + "/packages";
    QSignalSpy progress(strategy.get(), &IInstallStrategy::OperationStarted);
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Success});
    // Both caches now point to the packages folder below the chosen result, in place of the two
    // locations Make had set.
    EXPECT_EQ(strategy->GetInstallerCacheLocation(), packages);
    EXPECT_EQ(strategy->GetDownloadCacheLocation(), packages);
    EXPECT_EQ(record.downloadTo, strategy->GetResultLocation());
    EXPECT_TRUE(QDir(strategy->GetResultLocation()).exists());
    // The data model is copied into the same folder in which the download configuration is then
    // written.
    EXPECT_EQ(record.copiedTo, QStringList{packages});
    EXPECT_EQ(record.configurationsWritten, QStringList{packages + "/" + Core::downloadConfigurationManifestFileName});
    EXPECT_EQ(progress.count(), 1);
    // Nothing is installed by a download, so no install session id is given out.
    EXPECT_TRUE(record.installSession.isEmpty());
}

TEST_F(DownloadOnlyStrategyTest, AFailingCopyEndsWithOneFailAndNoConfiguration)
{
    // The fake executor still finishes with Success, so the Fail can come only from the closing
    // work after the run.
    record.copyFailure = "disk full";
    auto strategy = Make<DownloadOnlyStrategy>();
    strategy->SetDownloadLocation(Location());
    QSignalSpy progress(strategy.get(), &IInstallStrategy::OperationStarted);
    const qsizetype mark = Mark();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Fail});
    // The configuration is written only after a copy that worked.
    EXPECT_TRUE(record.configurationsWritten.isEmpty());
    EXPECT_EQ(progress.count(), 0);
    EXPECT_TRUE(LinesSince(mark).contains("ERROR Exception occured during copying of data model: 'disk full'"));
}

TEST_F(DownloadOnlyStrategyTest, AStopBeforeExecuteCancelsOnceTheSequenceIsBuilt)
{
    auto strategy = Make<DownloadOnlyStrategy>();
    strategy->SetDownloadLocation(Location());
    strategy->Stop();
    EXPECT_EQ(Execute(*strategy), QList<ExecutionStatus>{ExecutionStatus::Cancel});
    // The stop is noticed after the sequence has been built and before an executor is made from
    // it, which is why the creator was called although nothing ran.
    EXPECT_EQ(record.calls, QStringList{"download"});
    EXPECT_EQ(record.executorsMade, 0);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::InstallerState
