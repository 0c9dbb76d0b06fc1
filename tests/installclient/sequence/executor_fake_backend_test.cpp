// A stop while an operation's back-end run is under way: the run is never
// interrupted, the executor waits for its end (however long that takes) and
// then rolls it back with the operations before it.
#include "installclient/sequence/standard_sequence_executor.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/installclient/sequence/scripted_sequence.h"

#include <QProcess>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ExecutionStatus;
using InstallClient::ISequenceExecutor;
using InstallClient::StandardSequenceExecutor;

namespace {

class ExecutorFakeBackendTest : public FakeBackendTest {
protected:
    // A scripted operation, the back-end operation, a scripted one.
    StandardSequenceExecutor& Make()
    {
        scripted.Add("1");
        auto operation = NewOperation();
        operation->SetCanExecute(true);
        operation->SetObjectId("object.backend");
        backend = operation.get();
        scripted.sequence->operations.push_back(std::move(operation));
        scripted.Add("3");
        executor = std::make_unique<StandardSequenceExecutor>(scripted.Take(), nullptr, scripted.CollectorFactory());
        finished = std::make_unique<QSignalSpy>(executor.get(), &ISequenceExecutor::Finished);
        return *executor;
    }

    QProcess* Child() const
    {
        const QList<QProcess*> children = backend->findChildren<QProcess*>();
        return children.isEmpty() ? nullptr : children.first();
    }

    QList<ExecutionStatus> Ends() const
    {
        QList<ExecutionStatus> ends;
        for (const QList<QVariant>& arguments : *finished) {
            ends.append(arguments.at(0).value<ExecutionStatus>());
        }
        return ends;
    }

    QStringList Rollbacks(qsizetype mark) const { return LinesSince(mark).filter("Starting rollback of operation"); }

    ScriptedSequence scripted;
    FakeBackendOperation* backend = nullptr;
    std::unique_ptr<StandardSequenceExecutor> executor;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(ExecutorFakeBackendTest, AStopDuringABackEndRunRollsItBackOnceItHasEnded)
{
    ASSERT_TRUE(files.SetControl("sleep 200\nexit 0"));
    const qsizetype mark = Mark();
    Make().Run();
    ASSERT_NE(Child(), nullptr);
    executor->Stop();
    ASSERT_TRUE(finished->wait(20000));
    Drain(*backend);

    EXPECT_EQ(backend->ends, (QList<QPair<int, QProcess::ExitStatus>>{{0, QProcess::NormalExit}}));
    EXPECT_EQ(files.Runs().size(), 1);
    EXPECT_EQ(Rollbacks(mark), QStringList({"MESSAGE Starting rollback of operation 'object.backend'.",
                                            "MESSAGE Starting rollback of operation 'object.1'."}));
    EXPECT_EQ(scripted.journal, QStringList({"execute 1", "rollback 1"}));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

// There is no time-out for a back end that does not end: after a stop the
// run waits, the child still running, until it ends.
TEST_F(ExecutorFakeBackendTest, AStopWaitsForAHangingBackEnd)
{
    ASSERT_TRUE(files.SetControl("sleep 600000"));
    Make().Run();
    QProcess* child = Child();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->state() == QProcess::Running || child->waitForStarted(20000));
    executor->Stop();
    ASSERT_EQ(scripted.collector->stops, 1);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_EQ(child->state(), QProcess::Running);
    EXPECT_EQ(scripted.journal, QStringList{"execute 1"});

    // Its end, whatever it is, lets the rollback go on.
    child->kill();
    ASSERT_TRUE(finished->wait(20000));
    Drain(*backend);
    EXPECT_EQ(backend->ends.size(), 1);
    EXPECT_EQ(scripted.journal, QStringList({"execute 1", "rollback 1"}));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

} // namespace
