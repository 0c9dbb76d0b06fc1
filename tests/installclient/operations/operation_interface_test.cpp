// What every operation shares: its settings, the default rollback and
// cancel, its status names, and the progress records it hands out.
#include "installclient/operations/i_operation.h"
#include "tests/installclient/operations/fake_backend_operation.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient;
using ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus;

namespace {

// Checks the behaviour operations share without starting a back end: a FakeBackendOperation is
// made, its settings are read back, and its default Rollback is used as the simplest source of a
// Finished signal. The status tests map names to values and back, and send one status through a
// second thread and home again. The progress tests look only at the text and number a record gives
// out. LogLinesTest supplies the log path that the default log folder is compared with.
class OperationInterfaceTest : public LogLinesTest {};

TEST_F(OperationInterfaceTest, AFreshOperationHasItsIdAsObjectIdNoFlagsAndTheMainLogsFolder)
{
    FakeBackendOperation operation("12");

    EXPECT_EQ(operation.GetId(), "12");
    EXPECT_EQ(operation.GetObjectId(), "12");
    EXPECT_FALSE(operation.CanExecute());
    EXPECT_FALSE(operation.SkipRollback());
    EXPECT_FALSE(operation.DisableRollback());
    EXPECT_FALSE(operation.IsExecuted());
    EXPECT_TRUE(operation.GetSessionId().isEmpty());
    EXPECT_EQ(operation.GetLogFolder(), QFileInfo(logPath).absolutePath());
    // The object id starts as a copy of the id but is a setting of its own: changing it leaves
    // GetId at "12".
    operation.SetObjectId("comp,v=1.0");
    EXPECT_EQ(operation.GetObjectId(), "comp,v=1.0");
    EXPECT_EQ(operation.GetId(), "12");
}

TEST_F(OperationInterfaceTest, ABackEndGivenRelativelyIsKeptAbsolute)
{
    FakeBackendOperation operation;

    operation.SetStowkeeperLocation("bin/stowkeeper");

    // The relative path is resolved against the current folder, so a later change of that folder
    // does not move the back end.
    EXPECT_EQ(operation.GetStowkeeperLocation(), QDir::current().absoluteFilePath("bin/stowkeeper"));
}

TEST_F(OperationInterfaceTest, TheDefaultRollbackSucceedsAtOnceAndCancelChangesNothing)
{
    FakeBackendOperation operation;
    QSignalSpy finished(&operation, &Operations::IOperation::Finished);

    operation.Cancel();
    EXPECT_TRUE(finished.isEmpty());
    operation.Rollback();

    // Read without waiting: the default Rollback emits Finished within the call. IsExecuted stays
    // false because only a rollback took place.
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_FALSE(operation.IsExecuted());
}

TEST(OperationStatusNames, NamesAndValuesMapBothWaysAndAnUnknownValueIsItsNumber)
{
    EXPECT_EQ(Operations::OperationStatusMap().size(), 4);
    for (const auto& [name, value] : {std::pair{"Success", 0}, {"Fail", 1}, {"SuccessWithFail", 2}, {"Cancel", 3}}) {
        // The fallback -1 is none of the four values. With 0 as the fallback, a missing "Success"
        // would go unnoticed.
        EXPECT_EQ(int(Operations::OperationStatusMap().value(name, OperationCompletionStatus(-1))), value) << name;
        EXPECT_EQ(Operations::OperationStatusName(OperationCompletionStatus(value)), name);
    }
    EXPECT_EQ(Operations::OperationStatusName(OperationCompletionStatus(9)), "9");
}

// The status travels twice: queued from this thread to the receiver's, then posted back to
// `relay`, which lives here. `received` is therefore touched by this thread alone and needs no
// lock.
TEST(OperationStatusNames, FinishedCarriesItsStatusAcrossThreads)
{
    FakeBackendOperation operation;
    QThread receiverThread;
    QObject receiver;
    receiver.moveToThread(&receiverThread);
    receiverThread.start();
    QList<OperationCompletionStatus> received;
    QObject relay; // lives here; gets the value back from the receiver's thread
    QSignalSpy relayed(&relay, &QObject::objectNameChanged);
    // A queued connection stores a copy of the argument in an event, which works only when Qt's
    // meta-type system knows the status type.
    QObject::connect(
        &operation, &Operations::IOperation::Finished, &receiver,
        [&](OperationCompletionStatus status) {
            QMetaObject::invokeMethod(&relay, [&, status] {
                received.append(status);
                // Set after the append, because the name change is what ends the wait below. The
                // name goes from empty to "Success", so objectNameChanged is emitted.
                relay.setObjectName(Operations::OperationStatusName(status));
            });
        },
        Qt::QueuedConnection);

    operation.Rollback();

    // The posted call can run only in this thread's event loop, which turns inside wait, so the
    // signal cannot come too early to be seen.
    ASSERT_TRUE(relayed.wait(10000));
    receiverThread.quit();
    // The thread must have ended before its QThread object goes out of scope; destroying a running
    // one aborts the program.
    receiverThread.wait();
    EXPECT_EQ(received, QList<OperationCompletionStatus>{OperationCompletionStatus::Success});
}

TEST(InstallProgress, AComponentsProgressNamesItsPlaceAmongItsKindAndKeepsItsTexts)
{
    // The "%1" in the component's name has to survive as plain text: the message must not be built
    // by a replacement that would fill it in.
    ComponentInstallProgress progress("Installing", "Compiler %1", 2, 5);
    EXPECT_EQ(progress.GetMessage(), "Installing 2 of 5: Compiler %1");
    EXPECT_EQ(progress.GetProgress(), 0u);
    progress.SetProgress(250);
    EXPECT_EQ(progress.GetProgress(), 250u) << "stored as given";

    InstallProgressBase done("Process completed.");
    done.SetProgress(100);
    EXPECT_EQ(done.GetMessage(), "Process completed.");
    EXPECT_EQ(done.GetProgress(), 100u);

    const std::shared_ptr<IInstallProgressInfo> shared = std::make_shared<ComponentInstallProgress>("Removing", "x", 1, 1);
    // The record passes through a QVariant as a pointer to the interface and must still give the
    // derived class's message.
    EXPECT_EQ(QVariant::fromValue(shared).value<std::shared_ptr<IInstallProgressInfo>>()->GetMessage(),
              "Removing 1 of 1: x");
}

} // namespace
