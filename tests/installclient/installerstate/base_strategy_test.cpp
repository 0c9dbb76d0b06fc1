/*
 * Checks the behaviour BaseStrategy gives to strategies built on it: keeping and forwarding
 * settings, ending a run, and handing Stop and Resume to a running executor. A recording creator
 * turns forwarded settings into strings, so a test can compare the exact list of calls.
 * TestStrategy opens the base's protected steps to the tests, and CountingExecutor stands for the
 * running sequence. The simple tests keep the strategy on the test's thread, where signals arrive
 * directly. The others move strategy and executor to a worker, publish the executor there and call
 * Stop and Resume from outside, which works only while the strategy's thread keeps running its
 * event loop.
 */
#include "installclient/installerstate/base_strategy.h"

#include "installclient/installerstate/i_strategy_package.h"
#include "tests/support/log_lines_test.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <mutex>

namespace ZolvaInstaller::InstallClient::InstallerState {
namespace {

// Records what reaches the creator, one line per call.
class RecordingCreator final : public ISequenceCreator {
public:
    // The list belongs to the caller and has to outlive the creator, which the strategy owns.
    explicit RecordingCreator(QStringList* calls) : calls(calls) {}
    void SetCacheLocations(const QString& a, const QString& b) override { Add("cache " + a + " " + b); }
    void SetInstanceId(const QString& id) override { Add("instance " + id); }
    void SetInstallerId(const QString& id) override { Add("installer " + id); }
    // Only null or not null is recorded. NoPackage has no manifest, so setting it as the package
    // shows up as "manifest none".
    void SetPackageManifest(const DataModel::PackageManifest* m) override { Add(m ? "manifest set" : "manifest none"); }
    void SetIgnoreErrors(bool ignore) override { Add(ignore ? "ignore on" : "ignore off"); }
    void SetStowkeeperLocation(const QString& path) override { Add("stowkeeper " + path); }
    void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& sums) override
    {
        // The size is enough here: two default check sums give "checksums 2", whatever they
        // contain.
        Add("checksums " + QString::number(sums.size()));
    }
    void SetLogDir(const QString& folder) override { Add("logs " + folder); }
    void SetInstallSessionId(const QString& id) override { Add("install session " + id); }
    void SetRollbackSessionId(const QString& id) override { Add("rollback session " + id); }
    void SetRemoveSessionId(const QString& id) override { Add("remove session " + id); }
    void SetRepairSessionId(const QString& id) override { Add("repair session " + id); }
    void SetCacheDb(StowkeeperCommon::DB::CacheDatabase*) override { Add("database"); }
    std::unique_ptr<IOperationsSequence> CreateModifySequence(ComponentGraph*, IStrategyPackage*) override
    {
        Add("modify sequence");
        // Null is enough for a sequence in these tests, because TestStrategy's Execute does
        // nothing and no executor is made from the result.
        return nullptr;
    }
    std::unique_ptr<IOperationsSequence> CreateRepairSequence(ComponentGraph*, IStrategyPackage*) override
    {
        Add("repair sequence");
        return nullptr;
    }
    std::unique_ptr<IOperationsSequence> CreateRemoveSequence(ComponentGraph*) override
    {
        Add("remove sequence");
        return nullptr;
    }
    std::unique_ptr<IOperationsSequence> CreateDownloadSequence(ComponentGraph*, IStrategyPackage*, const QString&,
                                                                Core::DownloadManager::IDownloadManager*) override
    {
        Add("download sequence");
        return nullptr;
    }

private:
    void Add(const QString& call) { calls->append(call); }
    QStringList* calls;
};

// A package without a manifest whose operations do nothing or report success. The setter test
// needs only its address and its null manifest.
class NoPackage final : public IStrategyPackage {
public:
    const DataModel::PackageManifest* GetManifest() const override { return nullptr; }
    QString GetObjectId() const override { return "pkg,v=1"; }
    void CacheTo(const QString&) override {}
    void SetUserLogFileLocation(const QString&) override {}
    Core::ReturnCode UpdateStateManifest(const QString&) const override { return Core::ReturnCode::Success; }
    void CopyDataModel(const QString&) override {}
    Core::ReturnCode WriteDownloadConfigurationManifest(const QString&, ComponentGraph*) const override
    {
        return Core::ReturnCode::Success;
    }
};

// An executor that counts the calls that reach it and, on Run, finishes
// with its status.
class CountingExecutor final : public ISequenceExecutor {
public:
    explicit CountingExecutor(ExecutionStatus status = ExecutionStatus::Success) : status(status) {}
    // Emits on the calling thread before returning, so a directly connected slot runs inside Run.
    // A slot that wants to delete the executor has to defer that, as the race test does with
    // deleteLater.
    void Run() override { emit Finished(status); }
    void Stop() override { ++stops; }
    void StopCurrentOperation() override { ++currentStops; }
    void Resume() override { ++resumes; }
    void ResumeCurrentOperation() override {}

    // Atomic, so that the counts may be read on a thread other than the one the calls arrive on.
    std::atomic<int> stops{0};
    std::atomic<int> currentStops{0};
    std::atomic<int> resumes{0};

private:
    ExecutionStatus status;
};

// The base with the end of an install run; Execute runs `executorToRun`.
class TestStrategy final : public BaseStrategy {
    Q_OBJECT
public:
    explicit TestStrategy(QStringList* calls) : BaseStrategy(std::make_unique<RecordingCreator>(calls)) {}

    void Execute() override {}
    // With true, one stop reaches the executor as both Stop and StopCurrentOperation; the worker
    // test expects each of them to be counted once.
    void Stop() override { RequestStop(true); }
    void Resume() override { RequestResume(); }

    // Makes the executor known to the base as the target of later stops and resumes. Call it on
    // the strategy's thread, as NewExecutor does through OnThreadOf.
    void Publish(ISequenceExecutor* running) { SetRunningExecutor(running); }
    // Without closing work the given status is the final one. Closing work that returns false
    // turns a Success into Fail.
    void End(ExecutionStatus status, const std::function<bool()>& closingWork = {})
    {
        Complete(status, texts, closingWork);
    }

    // The %1 takes the name of the status, or its number when it has no name: status 9 gives
    // "Install sequence execution status: 9".
    const CompletionTexts texts{"Install execution - finished.", "Install sequence execution is completed successfully.",
                                "Install sequence execution status: %1"};

    // Runs, on the strategy's thread, the work handed over under the mutex:
    // the thread sanitizer sees that handover, not the one inside Qt's queue.
    Q_INVOKABLE void RunHandedOver()
    {
        // The work is moved out under the mutex but runs after it is released, so that long work
        // does not keep the mutex locked.
        std::function<void()> work;
        {
            std::lock_guard lock(handOverMutex);
            work = std::move(handedOver);
        }
        work();
    }
    std::mutex handOverMutex;
    // Holds one piece of work at a time. OnThreadOf waits for its work to finish, so a single
    // caller cannot overwrite work that has not run yet.
    std::function<void()> handedOver;
};

// Ready once the object has been destroyed, on whichever thread.
std::future<void> Destroyed(QObject* object)
{
    // Shared with the lambda, because the promise must live on after this function has returned.
    // The connection has no context object, so the lambda runs directly on the thread that
    // destroys the object.
    auto promise = std::make_shared<std::promise<void>>();
    QObject::connect(object, &QObject::destroyed, [promise] { promise->set_value(); });
    return promise->get_future();
}

// The wait is bounded, so that an object that is never destroyed fails the test instead of hanging
// it.
bool Within(std::future<void>& event, int seconds = 30)
{
    return event.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
}

class BaseStrategyTest : public Testing::LogLinesTest {
protected:
    QStringList calls;
    // Declared after `calls`, whose address it takes: members are destroyed in reverse order, so
    // the list outlives the strategy and its creator.
    TestStrategy strategy{&calls};
};

TEST_F(BaseStrategyTest, ANewStrategyIsEmptyAndEachSetterKeepsOrForwardsItsValue)
{
    EXPECT_TRUE(strategy.GetInstallerCacheLocation().isEmpty());
    EXPECT_TRUE(strategy.GetInstanceId().isEmpty());
    EXPECT_EQ(strategy.GetPackage(), nullptr);
    EXPECT_EQ(strategy.GetGraph(), nullptr);
    EXPECT_EQ(strategy.GetCacheDatabase(), nullptr);
    EXPECT_FALSE(strategy.IsStopRequested());

    NoPackage package;
    ComponentGraph* graph = reinterpret_cast<ComponentGraph*>(&package); // only compared
    // One setter with both of its possible effects. `kept` simply returns true where the test
    // reads no value back from the strategy.
    struct Case {
        const char* setter;
        std::function<void()> call;
        QString forwarded; // empty: nothing reaches the creator
        std::function<bool()> kept;
    };
    const QList<Case> cases{
        {"SetCacheLocations", [&] { strategy.SetCacheLocations("/ic", "/dc"); }, "cache /ic /dc",
         [&] { return strategy.GetInstallerCacheLocation() == "/ic" && strategy.GetDownloadCacheLocation() == "/dc"; }},
        {"SetInstanceId", [&] { strategy.SetInstanceId("i1"); }, "instance i1",
         [&] { return strategy.GetInstanceId() == "i1"; }},
        {"SetInstallerId", [&] { strategy.SetInstallerId("inst"); }, "installer inst",
         [&] { return strategy.GetInstallerId() == "inst"; }},
        {"SetPackage", [&] { strategy.SetPackage(&package); }, "manifest none",
         [&] { return strategy.GetPackage() == &package; }},
        {"SetIgnoreErrors", [&] { strategy.SetIgnoreErrors(true); }, "ignore on", [] { return true; }},
        {"SetStowkeeperLocation", [&] { strategy.SetStowkeeperLocation("/sk"); }, "stowkeeper /sk",
         [] { return true; }},
        {"SetStowkeeperCheckSums", [&] { strategy.SetStowkeeperCheckSums({DataModel::CheckSum(), {}}); },
         "checksums 2", [] { return true; }},
        {"SetLogDir", [&] { strategy.SetLogDir("/logs"); }, "logs /logs", [] { return true; }},
        {"SetGraph", [&] { strategy.SetGraph(graph); }, "", [&] { return strategy.GetGraph() == graph; }},
        {"SetDownloadLocation", [&] { strategy.SetDownloadLocation("/d"); }, "", [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        // Each case is compared with the whole list, so calls of the case before must be gone. The
        // exact comparison also catches a setter that forwards more than once.
        calls.clear();
        c.call();
        EXPECT_EQ(calls, c.forwarded.isEmpty() ? QStringList{} : QStringList{c.forwarded});
        EXPECT_TRUE(c.kept());
    }
}

TEST_F(BaseStrategyTest, SuccessEndsWithTheFinalProgressThenOneCompletion)
{
    // Both signals write to one list, which shows their order as well as their number; two
    // separate spies would show only the number.
    QList<QString> order;
    QObject::connect(&strategy, &IInstallStrategy::OperationStarted,
                     [&](std::shared_ptr<IInstallProgressInfo> info, bool disableRollback) {
                         // The flag is written as a number, so message, progress 100 and a true
                         // flag become "Process completed. 100 1".
                         order.append(QString("%1 %2 %3").arg(info->GetMessage()).arg(info->GetProgress())
                                          .arg(disableRollback));
                     });
    QObject::connect(&strategy, &IInstallStrategy::ExecutionCompleted, [&](ExecutionStatus status) {
        order.append("completed " + ExecutionStatusName(status));
    });
    const qsizetype mark = Mark();
    strategy.End(ExecutionStatus::Success);
    EXPECT_EQ(order, (QList<QString>{"Process completed. 100 1", "completed Success"}));
    const QStringList lines = LinesSince(mark);
    EXPECT_TRUE(lines.contains("MESSAGE Install execution - finished."));
    EXPECT_TRUE(lines.contains("MESSAGE Install sequence execution is completed successfully."));
}

TEST_F(BaseStrategyTest, OtherStatusesAreLoggedByNameOrNumberWithoutFinalProgress)
{
    struct Case {
        ExecutionStatus status;
        QString line;
    };
    const QList<Case> cases{
        {ExecutionStatus::SuccessWithFail, "ERROR Install sequence execution status: SuccessWithFail"},
        {ExecutionStatus::Rollback, "ERROR Install sequence execution status: Rollback"},
        {ExecutionStatus(9), "ERROR Install sequence execution status: 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.line));
        // New spies for every case, so that their counts start at zero although the strategy is
        // the same one throughout.
        QSignalSpy progress(&strategy, &IInstallStrategy::OperationStarted);
        QSignalSpy completed(&strategy, &IInstallStrategy::ExecutionCompleted);
        const qsizetype mark = Mark();
        strategy.End(c.status);
        EXPECT_TRUE(LinesSince(mark).contains(c.line)) << qPrintable(LinesSince(mark).join('\n'));
        EXPECT_EQ(progress.count(), 0);
        ASSERT_EQ(completed.count(), 1);
        EXPECT_EQ(completed.first().first().value<ExecutionStatus>(), c.status);
    }
}

TEST_F(BaseStrategyTest, FailingClosingWorkEndsWithFailOnlyAndNoProgress)
{
    QSignalSpy progress(&strategy, &IInstallStrategy::OperationStarted);
    QSignalSpy completed(&strategy, &IInstallStrategy::ExecutionCompleted);
    // The run itself succeeded, yet its closing work did not, so listeners must see neither the
    // final progress nor a Success before the Fail.
    strategy.End(ExecutionStatus::Success, [] { return false; });
    EXPECT_EQ(progress.count(), 0);
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.first().first().value<ExecutionStatus>(), ExecutionStatus::Fail);
}

// Runs `work` on the strategy's thread and waits for it.
void OnThreadOf(TestStrategy& strategy, const std::function<void()>& work)
{
    // The promise and the captured references lie on this stack frame, which is sound only because
    // the function waits below. Never call this on the strategy's own thread: the wait would block
    // the event loop that has to run the work.
    std::promise<void> ran;
    {
        std::lock_guard lock(strategy.handOverMutex);
        strategy.handedOver = [&] {
            work();
            ran.set_value();
        };
    }
    QMetaObject::invokeMethod(&strategy, "RunHandedOver", Qt::QueuedConnection);
    ran.get_future().wait();
}

// The strategy and its executor on a worker thread, as the facade runs them;
// Stop and Resume come from other threads.
class StrategyOnWorkerTest : public BaseStrategyTest {
protected:
    void SetUp() override
    {
        BaseStrategyTest::SetUp();
        worker.start();
        strategy.moveToThread(&worker);
    }
    void TearDown() override
    {
        // Taken here, because inside the work below the current thread is the worker.
        QThread* home = QThread::currentThread();
        // Qt lets an object be moved only from the thread it lives on, so the worker itself gives
        // the strategy back. This has to come before quit, while the worker's event loop can still
        // run the work.
        OnThreadOf(strategy, [&] { strategy.moveToThread(home); });
        worker.quit();
        worker.wait();
        BaseStrategyTest::TearDown();
    }

    // The executor has no parent and the fixture does not keep it, so the test must see to its
    // deletion on the worker.
    CountingExecutor* NewExecutor()
    {
        auto* running = new CountingExecutor;
        // Moved by the thread that created it, and before it is published, so that the strategy
        // never knows an executor living on the wrong thread.
        running->moveToThread(&worker);
        OnThreadOf(strategy, [&] { strategy.Publish(running); });
        return running;
    }

    QThread worker;
};

TEST_F(BaseStrategyTest, StopAndResumeWithoutExecutorOnlyChangeTheFlag)
{
    strategy.Stop();
    EXPECT_TRUE(strategy.IsStopRequested());
    strategy.Resume();
    EXPECT_FALSE(strategy.IsStopRequested());
    QCoreApplication::sendPostedEvents(&strategy); // the queued calls find no executor
}

TEST_F(StrategyOnWorkerTest, StopAndResumeReachOnlyALiveExecutorOnItsThread)
{
    CountingExecutor* running = NewExecutor();
    // Connected before anything can delete the executor; connected later, it could miss the
    // signal.
    std::future<void> gone = Destroyed(running);
    strategy.Stop();
    strategy.Resume();
    // Queued calls to the strategy run in order: this one sees both.
    QMetaObject::invokeMethod(&strategy, [running] {
        // The checks and the deletion run on the worker, where the executor lives, so nothing can
        // use it at the same moment. One Stop and one Resume leave all three counts at 1.
        EXPECT_EQ(running->stops.load(), 1);
        EXPECT_EQ(running->currentStops.load(), 1);
        EXPECT_EQ(running->resumes.load(), 1);
        delete running;
    });
    ASSERT_TRUE(Within(gone));
    strategy.Stop(); // the executor is gone: only the flag changes
    OnThreadOf(strategy, [] {}); // the queued call has run, touching nothing
    EXPECT_TRUE(strategy.IsStopRequested());
}

// Stop and Resume from another thread while the executor finishes and
// deletes itself; run under the thread sanitizer it must stay silent.
TEST_F(StrategyOnWorkerTest, StopAndResumeRaceAnExecutorThatDeletesItself)
{
    // Twenty rounds with 50 pairs each make 1000 stops and 1000 resumes, spread over the
    // executor's life and the time after its deletion.
    for (int round = 0; round < 20; ++round) {
        CountingExecutor* running = NewExecutor();
        // The deletion waits for the worker's event loop, so the executor is not destroyed while
        // its Run is still on the stack.
        QObject::connect(running, &ISequenceExecutor::Finished, running, &QObject::deleteLater);
        std::future<void> gone = Destroyed(running);
        std::unique_ptr<QThread> caller(QThread::create([&] {
            for (int i = 0; i < 50; ++i) {
                strategy.Stop();
                strategy.Resume();
            }
        }));
        caller->start();
        // Queued, so that Run starts on the worker while the caller thread is sending its stops
        // and resumes.
        QMetaObject::invokeMethod(running, &ISequenceExecutor::Run, Qt::QueuedConnection);
        ASSERT_TRUE(Within(gone));
        // The caller must have ended before the next round publishes a new executor, and before
        // its QThread object is destroyed.
        ASSERT_TRUE(caller->wait());
    }
    OnThreadOf(strategy, [] {}); // every queued call has run
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::InstallerState

#include "base_strategy_test.moc"
