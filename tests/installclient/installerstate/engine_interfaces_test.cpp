// The engine's two interfaces as the facade drives them: by name, on a
// worker thread, with their signals queued back to the main thread.
#include "installclient/installerstate/i_install_strategy.h"
#include "installclient/installerstate/i_sequence_executor.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace ZolvaInstaller::InstallClient::InstallerState {
namespace {

// A strategy that overrides no setter; Execute reports one operation, the
// sequence and the end.
class StandInStrategy final : public IInstallStrategy {
    Q_OBJECT
public:
    // Runs on the thread that calls it and notes which one that is. The three signals leave in a
    // fixed order with ExecutionCompleted last, because the receiver takes that one as the end.
    void Execute() override
    {
        executedOn = QThread::currentThread();
        auto progress = std::make_shared<InstallProgressBase>("Installing Zolva Compiler");
        progress->SetProgress(40);
        // Kept so that the test can compare pointers: the receiver must get this very object, not
        // a copy of it.
        sent = progress;
        emit OperationStarted(progress, true);
        emit ReadyToStart({"install zolva.compiler", "install zolva.suite"});
        // Differs from the receiver's initial Unknown, so a status that never arrived cannot pass
        // for this one.
        emit ExecutionCompleted(ExecutionStatus::SuccessWithFail);
    }
    void Stop() override {}
    void Resume() override {}

    // Written on the worker and read on the main thread, hence atomic.
    std::atomic<QThread*> executedOn{nullptr};
    std::shared_ptr<IInstallProgressInfo> sent;
};

// Lives on the main thread and keeps what arrives there.
class Receiver : public QObject {
    Q_OBJECT
public:
    // With `this` as the context object, the kind of delivery is chosen at each emission. The
    // connections can therefore be made before the strategy moves to the worker and still become
    // queued ones.
    void Watch(IInstallStrategy* strategy)
    {
        connect(strategy, &IInstallStrategy::OperationStarted, this,
                [this](std::shared_ptr<IInstallProgressInfo> info, bool disableRollback) {
                    Arrived();
                    progress = info;
                    rollbackDisabled = disableRollback;
                });
        connect(strategy, &IInstallStrategy::ReadyToStart, this, [this](const QStringList& operations) {
            Arrived();
            operationIds = operations;
        });
        connect(strategy, &IInstallStrategy::ExecutionCompleted, this, [this](ExecutionStatus value) {
            Arrived();
            status = value;
            // Emitted after the status is stored. Queued signals from one thread to one receiver
            // keep their order, so progress and operations are in place by then too.
            emit Done();
        });
    }

    std::shared_ptr<IInstallProgressInfo> progress;
    bool rollbackDisabled = false;
    QStringList operationIds;
    ExecutionStatus status = ExecutionStatus::Unknown;
    // One entry per signal received, which checks both the number of signals and the thread they
    // were handled on.
    QList<QThread*> threads;

signals:
    void Done();

private:
    void Arrived() { threads.append(QThread::currentThread()); }
};

// Covers the whole round trip: settings through the interface, a start by name on a worker, three
// signals back to this thread, and the return of the strategy for its destruction.
TEST(EngineInterfacesTest, AStrategyRunsOnItsWorkerByNameAndItsSignalsArriveQueuedAndIntact)
{
    auto owned = std::make_unique<StandInStrategy>();
    StandInStrategy* strategy = owned.get();
    // The settings go through the interface pointer, so the calls reach the defaults that
    // StandInStrategy leaves as they are.
    IInstallStrategy* configured = strategy;
    // The defaults accept every setting and keep nothing.
    configured->SetDownloadManager(nullptr);
    configured->SetDownloadLocation("/tmp/downloads");
    configured->SetCacheLocations("/tmp/installer-cache", "/tmp/download-cache");
    configured->SetInstanceId("instance-1");
    configured->SetPackage(nullptr);
    configured->SetIgnoreErrors(true);
    configured->SetGraph(nullptr);

    Receiver receiver;
    receiver.Watch(strategy);
    // The spy must exist before the run starts, or it could not count the Done.
    QSignalSpy done(&receiver, &Receiver::Done);
    QThread worker;
    worker.start();
    strategy->moveToThread(&worker);

    // Execute is looked up by its name at run time, so this is false if it stops being a slot or
    // an invokable method under that name.
    ASSERT_TRUE(QMetaObject::invokeMethod(strategy, "Execute", Qt::QueuedConnection));
    // The wait runs this thread's event loop, without which the queued signals would not be
    // delivered. It gives up after 30000 ms.
    ASSERT_TRUE(done.wait(30000));

    EXPECT_EQ(strategy->executedOn.load(), &worker);
    // Three signals, each handled on this thread: a list of three equal entries. A signal
    // delivered directly would have left the worker's address instead.
    EXPECT_EQ(receiver.threads, (QList<QThread*>(3, QThread::currentThread())));
    ASSERT_NE(receiver.progress, nullptr);
    EXPECT_EQ(receiver.progress, strategy->sent);
    EXPECT_EQ(receiver.progress->GetMessage(), "Installing Zolva Compiler");
    EXPECT_EQ(receiver.progress->GetProgress(), 40u);
    EXPECT_TRUE(receiver.rollbackDisabled);
    EXPECT_EQ(receiver.operationIds, (QStringList{"install zolva.compiler", "install zolva.suite"}));
    EXPECT_EQ(receiver.status, ExecutionStatus::SuccessWithFail);

    // Handed back through a promise, whose hand-over the thread sanitizer
    // sees (a blocking queued call waits inside Qt, and its arguments lie on
    // this thread's stack).
    QThread* home = QThread::currentThread();
    std::promise<void> movedBack;
    QMetaObject::invokeMethod(
        strategy,
        [strategy, home, &movedBack] {
            // Only the thread an object lives on may move it elsewhere, so this runs on the
            // worker. Afterwards `owned` can destroy the strategy here, with the worker ended.
            strategy->moveToThread(home);
            movedBack.set_value();
        },
        Qt::QueuedConnection);
    // Keeps the promise on this stack frame alive until the worker has set it, and holds back quit
    // until the move is done.
    movedBack.get_future().wait();
    worker.quit();
    worker.wait();
}

// Starts at methodOffset, which leaves out the methods inherited from QObject, and keeps the order
// of declaration.
QStringList Declared(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == type) {
            signatures << QString::fromLatin1(method.methodSignature());
        }
    }
    return signatures;
}

// Names, parameter types and order are compared exactly, so adding, renaming or moving a signal or
// slot means changing these lists as well.
TEST(EngineInterfacesTest, TheInterfacesDeclareTheirSignalsAndSlotsInOrder)
{
    EXPECT_EQ(
        Declared(IInstallStrategy::staticMetaObject, QMetaMethod::Signal),
        (QStringList{"DownloadProgress(qlonglong,qulonglong,qulonglong)",
                     "ExecutionCompleted(ZolvaInstaller::InstallClient::ExecutionStatus)",
                     "OperationStarted(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo>,bool)",
                     "ReadyToStart(QStringList)", "FileIntegrityCheckProgress(QString,int)", "ConnectionError()",
                     "WaitsOnStoppedProgram(QString,qlonglong)", "NoLongerWaitsOnStoppedProgram(qlonglong)",
                     "BackEndEndedBySignal(qlonglong,int)",
                     "PayloadDownloadFailed(QString)", "DownloadsStarted(QStringList)",
                     "DownloadRetryScheduled(QString,int,int,int)", "PayloadDownloaded(QString,qlonglong)",
                     "DownloadLocationResultAssigned(QString)"}));
    EXPECT_EQ(Declared(IInstallStrategy::staticMetaObject, QMetaMethod::Slot),
              (QStringList{"Execute()", "Stop()", "Resume()"}));
    // The executor's DownloadProgress has an unsigned first parameter where the strategy's is
    // signed, so the two signatures are not interchangeable in string-based connections.
    EXPECT_EQ(Declared(ISequenceExecutor::staticMetaObject, QMetaMethod::Signal),
              (QStringList{
                  "Finished(ZolvaInstaller::InstallClient::ExecutionStatus)",
                  "OperationStarted(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo>,bool)",
                  "DownloadProgress(qulonglong,qulonglong,qulonglong)", "SequenceReadyRun(QStringList)",
                  "FileIntegrityCheckProgress(QString,int)", "ConnectionError()",
                  "WaitsOnStoppedProgram(QString,qlonglong)", "NoLongerWaitsOnStoppedProgram(qlonglong)",
                  "BackEndEndedBySignal(qlonglong,int)",
                  "PayloadDownloadFailed(QString)", "DownloadsStarted(QStringList)", "DownloadRetryScheduled(QString,int,int,int)",
                  "PayloadDownloaded(QString,qlonglong)"}));
    EXPECT_EQ(Declared(ISequenceExecutor::staticMetaObject, QMetaMethod::Slot),
              (QStringList{"Run()", "Stop()", "StopCurrentOperation()", "Resume()", "ResumeCurrentOperation()"}));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::InstallerState

#include "engine_interfaces_test.moc"
