// The sequence executor over scripted operations and a scripted collector:
// the order of executions and rollbacks, the end status, the progress it
// shows, how package reports gate and stop the run, stop and resume from
// other threads, and one Finished per run whatever path ends it.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/sequence/standard_sequence_executor.h"
#include "tests/installclient/sequence/scripted_sequence.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/small_stack.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

#include <thread>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ExecutionStatus;
using InstallClient::IInstallProgressInfo;
using InstallClient::ISequenceExecutor;
using InstallClient::StandardSequenceExecutor;
using Status = InstallClient::Operations::OperationCompletionStatus;

namespace {

// "e1 r1 c1" -> "execute 1", "rollback 1", "cancel 1".
QStringList Journal(const QString& shorthand)
{
    // Empty parts are skipped, so an empty shorthand gives an empty list, the expected journal of
    // a run that executed nothing, and the leading space of journals built in loops does no harm.
    QStringList entries;
    for (const QString& word : shorthand.split(' ', Qt::SkipEmptyParts)) {
        // Any first letter other than e or r counts as a cancel. The rest of the word is the
        // operation's id, which need not be a number: "ep" becomes "execute p".
        const QString kind = word.at(0) == 'e' ? "execute " : word.at(0) == 'r' ? "rollback " : "cancel ";
        entries.append(kind + word.mid(1));
    }
    return entries;
}

// Just the beginning of the message is kept here, because IntegrityErrorShown compares with
// startsWith and the reasons that follow may vary.
const QString integrityFailureStart = "Integrity check failed. It could happen for the following reasons:";

// Holds one scripted run at a time. A test adds operations to the script, Make builds the executor
// with fresh spies, and the run is then driven by held operations and by collector reports sent
// from the test. What ran is read from the script's journal, what was signalled from the spies.
class SequenceExecutorTest : public LogLinesTest {
protected:
    // The script must be filled before this call, since Take passes the sequence to the executor
    // here. Calling it again replaces the executor and both spies, so a later case does not see
    // signals of an earlier one.
    StandardSequenceExecutor& Make()
    {
        executor = std::make_unique<StandardSequenceExecutor>(scripted.Take(), nullptr, scripted.CollectorFactory());
        finished = std::make_unique<QSignalSpy>(executor.get(), &ISequenceExecutor::Finished);
        started = std::make_unique<QSignalSpy>(executor.get(), &ISequenceExecutor::OperationStarted);
        return *executor;
    }

    // Runs, waits for the end, then delivers what is left so that a late
    // second report would be counted too.
    void RunToEnd()
    {
        // An executor that a test has already made is kept, so connections and spies set up on it
        // stay in force. A loop that relies on this line must therefore reset the executor for
        // each case, or the ended one would be run again.
        if (!executor) {
            Make();
        }
        executor->Run();
        AwaitEnd();
    }
    void AwaitEnd()
    {
        // QSignalSpy::wait looks for a new emission, not a past one. A run that ended inside Run()
        // has already reported, and waiting for it would last the full ten seconds and then fail.
        if (finished->isEmpty()) {
            // A failed ASSERT leaves just this helper: the calling test goes on, and its own
            // expectations fail after this message.
            ASSERT_TRUE(finished->wait(10000)) << "no Finished";
        }
        Drain();
    }
    static void Drain()
    {
        // Handling one event may post another, so a single pass could leave a follow-up in the
        // queue. Several rounds give such chains time to show, which matters where a test expects
        // that nothing more happens.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QList<ExecutionStatus> Ends() const
    {
        // All statuses are returned, not just the last. Comparing with a list of one element
        // checks the status and also that Finished was emitted exactly once since the spy was made
        // or cleared.
        QList<ExecutionStatus> ends;
        for (const QList<QVariant>& arguments : *finished) {
            ends.append(arguments.at(0).value<ExecutionStatus>());
        }
        return ends;
    }
    // Percentage and rollback flag of every OperationStarted.
    QList<QPair<unsigned int, bool>> Progress() const
    {
        // The signal's first argument is the progress object and its second the rollback flag. The
        // percentage is read after the run, from the object the spy has kept.
        QList<QPair<unsigned int, bool>> shown;
        for (const QList<QVariant>& arguments : *started) {
            shown.append({arguments.at(0).value<std::shared_ptr<IInstallProgressInfo>>()->GetProgress(),
                          arguments.at(1).toBool()});
        }
        return shown;
    }
    bool IntegrityErrorShown() const
    {
        // These errors are kept by Core::Log and not by the fixture, so a loop that expects a new
        // one in each case has to clear them first; otherwise the error of the first case would
        // satisfy the later ones.
        for (const QString& error : Core::Log::GetUserInterfaceErrors()) {
            if (error.startsWith(integrityFailureStart)) {
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order: the spies go first, then the executor, and last the
    // script it was built from. Keep this declaration ahead of the others.
    ScriptedSequence scripted;
    std::unique_ptr<StandardSequenceExecutor> executor;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> started;
};

// Ten cases, five written out and five generated, run once with operations that end at once and
// once with operations that end later: the same journal and status are expected from both ways of
// ending.
TEST_F(SequenceExecutorTest, FiveOperationsEndAsTheirResultsAndRollbacksSay)
{
    struct Case {
        QString name;
        int failAt = 0;          // 1-based; 0: none fails
        int rollbackFailsAt = 0; // this operation's rollback reports Fail
        int successWithFail = 0; // this operation reports SuccessWithFail
        QString journal;
        ExecutionStatus status;
    };
    // A partial success does not stop the run, but it changes the end status. A failed rollback
    // does not stop the walk back: in the third row the rollback of 2 fails, 1 is still rolled
    // back, and the status is Fail instead of Rollback.
    QList<Case> cases = {
        {"all succeed", 0, 0, 0, "e1 e2 e3 e4 e5", ExecutionStatus::Success},
        {"one succeeds with a failure", 0, 0, 3, "e1 e2 e3 e4 e5", ExecutionStatus::SuccessWithFail},
        {"the second's rollback fails", 3, 2, 0, "e1 e2 e3 r2 r1", ExecutionStatus::Fail},
        {"the first's rollback fails", 5, 1, 0, "e1 e2 e3 e4 e5 r4 r3 r2 r1", ExecutionStatus::Fail},
        {"a failure after a success with failure", 4, 0, 2, "e1 e2 e3 e4 r3 r2 r1", ExecutionStatus::Rollback},
    };
    // A failure at k rolls back k-1 ... 1; the failed one is not rolled back.
    for (int k = 1; k <= 5; ++k) {
        // For k = 3 the loops give " e1 e2 e3 r2 r1". For k = 1 they give " e1": nothing is rolled
        // back, yet the status is still Rollback.
        QString journal;
        for (int i = 1; i <= k; ++i) {
            journal += QString(" e%1").arg(i);
        }
        for (int i = k - 1; i >= 1; --i) {
            journal += QString(" r%1").arg(i);
        }
        cases.append({QString("failure at %1").arg(k), k, 0, 0, journal, ExecutionStatus::Rollback});
    }
    for (const End end : {End::AtOnce, End::Later}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1, %2").arg(c.name, end == End::AtOnce ? "at once" : "later").toStdString());
            scripted = ScriptedSequence{};
            // Needed because RunToEnd makes an executor only when there is none; without the reset
            // it would run the ended executor of the case before.
            executor.reset();
            for (int i = 1; i <= 5; ++i) {
                ScriptedOperation& operation = scripted.Add(QString::number(i));
                // Rollbacks end in the same way as executions, so the walk back is tested in both
                // modes as well.
                operation.execute.end = operation.rollback.end = end;
                if (i == c.failAt) {
                    operation.execute.status = Status::Fail;
                } else if (i == c.successWithFail) {
                    operation.execute.status = Status::SuccessWithFail;
                }
                if (i == c.rollbackFailsAt) {
                    operation.rollback.status = Status::Fail;
                }
            }
            RunToEnd();
            // The journal is compared whole, so an operation that runs after the failure, or a
            // rollback out of order, fails the case too.
            EXPECT_EQ(scripted.journal, Journal(c.journal));
            EXPECT_EQ(Ends(), QList<ExecutionStatus>{c.status});
        }
    }
}

TEST_F(SequenceExecutorTest, ProgressCountsUpOverTheRunAndDownOverTheRollback)
{
    for (int i = 1; i <= 4; ++i) {
        // The fourth of four fails, which leaves three operations to roll back and so seven
        // announcements in all.
        scripted.Add(QString::number(i)).execute.status = i == 4 ? Status::Fail : Status::Success;
    }
    RunToEnd();
    // An operation shows the share completed before it: the third of four shows 2 * 100 / 4 = 50.
    // Its rollback shows the same number again, so the way back starts at 50 for operation 3 and
    // ends at 0 for operation 1.
    const QList<QPair<unsigned int, bool>> expected = {{0, false}, {25, false}, {50, false}, {75, false},
                                                       {50, true}, {25, true},  {0, true}};
    EXPECT_EQ(Progress(), expected);
    // Index 4 is the first announcement after the four executions, hence the first of the
    // rollback.
    EXPECT_EQ(started->at(4).at(0).value<std::shared_ptr<IInstallProgressInfo>>()->GetMessage(),
              "Rolling back changes...");
    EXPECT_EQ(started->at(0).at(0).value<std::shared_ptr<IInstallProgressInfo>>()->GetMessage(), "Running 1");
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});

    // The last of ten shows 90; the executor never shows 100.
    scripted = ScriptedSequence{};
    for (int i = 1; i <= 10; ++i) {
        scripted.Add(QString::number(i));
    }
    // Called explicitly to replace the ended executor and the spies; RunToEnd alone would keep
    // both, and the seven announcements above would be counted again.
    Make();
    RunToEnd();
    // Asserted, not just expected, because last() on an empty list is invalid.
    ASSERT_EQ(started->size(), 10);
    EXPECT_EQ(Progress().last(), qMakePair(90u, false));
}

// The rollback says it rolls back only when something it walks back over
// undoes anything; otherwise (a removal) it says it stops and keeps what is
// done. One text holds for the whole rollback.
TEST_F(SequenceExecutorTest, TheRollbackSaysItRollsBackOnlyWhenItUndoesSomething)
{
    const QString rollingBack = "Rolling back changes...";
    const QString stopping = "[StoppingWithNothingToUndo]";
    const QString preparations = "[UndoingPreparationsOnly]";
    const QString download = "[UndoingPreparationsOfADownload]";
    // Entry i - 1 of each list belongs to operation i. Every list needs four entries, since the
    // loop below reads all four positions.
    struct Case {
        const char* name;
        QList<bool> undoes; // the fourth fails and is not rolled back
        QString text;
        // The defaults let a row leave out what it does not use: without them given, no operation
        // prepares and none downloads.
        QList<bool> prepares = {false, false, false, false};
        QList<bool> downloads = {false, false, false, false};
    };
    // The text depends on operations 1 to 3, the ones walked back over. In "only preparations
    // undo" the fourth would undo something too, but it is the one that failed, so the text for
    // preparations holds. In "a download beside an install" operation 3 is not a download, which
    // is enough to lose the download text.
    const QList<Case> cases = {
        {"every one undoes", {true, true, true, true}, rollingBack},
        {"none undoes, as in a removal", {false, false, false, false}, stopping},
        {"only the first undoes", {true, false, false, false}, rollingBack},
        {"only the last one rolled back undoes", {false, false, true, false}, rollingBack},
        {"only the failed one would undo", {false, false, false, true}, stopping},
        // Nothing was installed: the state and the folders of the run are
        // put back, and the text does not say changes are rolled back.
        {"only preparations undo", {true, true, false, true}, preparations, {true, true, false, false}},
        {"an install among preparations", {true, true, true, true}, rollingBack, {true, true, false, false}},
        // A run that only downloads installs nothing, ever: what arrived
        // stays.
        {"a download's preparations", {true, false, false, false}, download, {true, false, false, false},
         {false, true, true, true}},
        {"a download beside an install", {true, false, false, false}, preparations, {true, false, false, false},
         {false, true, false, true}},
        {"a download with nothing to undo", {false, false, false, false}, stopping, {true, false, false, false},
         {false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        executor.reset();
        for (int i = 1; i <= 4; ++i) {
            ScriptedOperation& operation = scripted.Add(QString::number(i));
            operation.undoes = c.undoes.at(i - 1);
            operation.prepares = c.prepares.at(i - 1);
            operation.downloads = c.downloads.at(i - 1);
            // The failure is always at the fourth, so each case has exactly three rollbacks
            // whatever its flags say.
            operation.execute.status = i == 4 ? Status::Fail : Status::Success;
        }
        Make();
        RunToEnd();
        QStringList texts;
        for (const QList<QVariant>& arguments : *started) {
            // The second argument is true for announcements of the rollback; those of the
            // executions have texts of their own and are left out.
            if (arguments.at(1).toBool()) {
                texts << arguments.at(0).value<std::shared_ptr<IInstallProgressInfo>>()->GetMessage();
            }
        }
        // Three equal texts are expected even where just one of the three operations undoes
        // anything: the choice is made for the rollback as a whole and not for each step.
        EXPECT_EQ(texts, QStringList(3, c.text));
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
    }
}

// Operations with packages wait for the collector; an incorrect package
// stops collection and rolls back what ran, never what did not.
TEST_F(SequenceExecutorTest, AnIncorrectPackageAheadWaitsForTheRunningOperation)
{
    // Operation 1 needs no package and is held, so the reports arrive while it executes. The last
    // two fields say how it then ends and what must have run by the end.
    struct Case {
        const char* name;
        QString incorrect; // reported while operation 1 executes
        Status firstEnds;
        QString journal;
    };
    for (const Case& c : {
             Case{"further ahead, the running one succeeds", "3", Status::Success, "e1 r1"},
             Case{"further ahead, the running one fails", "3", Status::Fail, "e1"},
             Case{"the next one, the running one succeeds", "2", Status::Success, "e1 r1"},
         }) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        // The expectation below on the integrity error must be met by this case and not by an
        // error left from the one before.
        Core::Log::ClearUserInterfaceErrors();
        // The reference is used again after more operations were added and the sequence was taken,
        // so the script must keep its operations at fixed addresses.
        ScriptedOperation& first = scripted.Add("1");
        first.execute.end = End::Held;
        scripted.Add("2", true);
        scripted.Add("3", true);
        Make().Run();
        ASSERT_TRUE(scripted.collector);
        // Just the two operations with packages are given to the collector; operation 1 is not
        // among them.
        EXPECT_EQ(scripted.collector->started.size(), 2);
        // When 3 is the bad one, 2 is first reported as correct. When 2 is the bad one, this line
        // already reports it as incorrect and the next line does so a second time, which must not
        // stop the collector twice.
        scripted.collector->Report("2", "object.2", c.incorrect != "2");
        scripted.collector->Report(c.incorrect, "object." + c.incorrect, false);
        Drain();
        // The bad package neither interrupts operation 1 nor ends the run while it executes. What
        // does happen at once is that collection stops and the error is shown.
        EXPECT_EQ(scripted.journal, Journal("e1"));
        EXPECT_TRUE(finished->isEmpty());
        EXPECT_EQ(scripted.collector->stops, 1);
        EXPECT_TRUE(IntegrityErrorShown());

        // How operation 1 ends decides its rollback: after a success it is undone, after a failure
        // there is nothing to undo and the journal stays "e1". The status is Rollback either way.
        first.End(c.firstEnds);
        AwaitEnd();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
    }
}

TEST_F(SequenceExecutorTest, ACorrectPackageAheadRunsWhenTheRunReachesIt)
{
    ScriptedOperation& first = scripted.Add("1");
    first.execute.end = End::Held;
    scripted.Add("2", true);
    Make().Run();
    // This is the one report for operation 2, and it comes while 1 is still held. The executor has
    // to remember it, or the run would wait at 2 without end.
    scripted.collector->Report("2", "object.2", true);
    Drain();
    EXPECT_EQ(scripted.journal, Journal("e1"));
    first.End(Status::Success);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 e2"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Success});
}

// A modification removes before it installs, and its removals end in a
// session of their own: with the sequence told to collect first, nothing
// runs until every package operation's payloads are verified, and a payload
// that fails (or never comes) ends the run with nothing removed.
TEST_F(SequenceExecutorTest, ASequenceThatCollectsFirstRunsNothingBeforeEveryPayloadIsVerified)
{
    // The collect function plays the collector's part after the test has seen that nothing ran;
    // journal and end are what must follow from it.
    struct Case {
        const char* name;
        std::function<void(ScriptedCollector&)> collect;
        QString journal;
        ExecutionStatus end;
    };
    // In the second row the payload of p is verified and still nothing runs, not even p. That row
    // does not end the collection itself: the failed payload alone has to bring the run to its
    // end.
    const Case cases[] = {
        {"both payloads verified",
         [](ScriptedCollector& collector) {
             collector.Report("p", "object.p", true);
             collector.Report("q", "object.q", true);
             collector.End(ExecutionStatus::Success);
         },
         "e1 e2 ep eq", ExecutionStatus::Success},
        {"the last payload fails", [](ScriptedCollector& collector) {
             collector.Report("p", "object.p", true);
             collector.Report("q", "object.q", false);
         },
         "", ExecutionStatus::Rollback},
        {"collection ends without the last payload",
         [](ScriptedCollector& collector) {
             collector.Report("p", "object.p", true);
             collector.End(ExecutionStatus::Success);
         },
         "", ExecutionStatus::Rollback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        scripted.Add("1"); // the removals' session and the removal itself
        scripted.Add("2");
        scripted.Add("p", true);
        scripted.Add("q", true);
        // Set before Make, because Take passes the sequence on to the executor there.
        scripted.sequence->collectBeforeRunning = true;
        Make().Run();
        Drain();
        // Operations 1 and 2 have no package, so without the flag they would have run inside
        // Run(), as those in front do in the test after this one.
        EXPECT_TRUE(scripted.journal.isEmpty()) << qPrintable(scripted.journal.join(", "));
        c.collect(*scripted.collector);
        AwaitEnd();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        // A run that executed nothing still reports Rollback when its payloads are not complete.
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{c.end});
    }
}

TEST_F(SequenceExecutorTest, AnIncorrectPackageOfTheWaitingOperationRollsBackWhatRanOnce)
{
    // The number of operations in front decides what there is to undo: with 3 in front the journal
    // is three executions and then three rollbacks in reverse, with 0 it is empty.
    struct Case {
        const char* name;
        int before; // operations without a package in front, rolled back at once
        QString journal;
    };
    for (const Case& c : {
             Case{"the first operation waits", 0, ""},
             Case{"one ran before", 1, "e1 r1"},
             Case{"three ran before", 3, "e1 e2 e3 r3 r2 r1"},
         }) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        Core::Log::ClearUserInterfaceErrors();
        for (int i = 1; i <= c.before; ++i) {
            scripted.Add(QString::number(i));
        }
        scripted.Add("p", true);
        scripted.Add("q", true);
        Make().Run();
        // The operations in front have ended inside Run(), so the run is waiting at p. No
        // operation is executing, and this report alone has to start the rollback.
        scripted.collector->Report("p", "object.p", false);
        AwaitEnd();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
        EXPECT_TRUE(IntegrityErrorShown());
        // Reports after the end change nothing.
        scripted.collector->Report("q", "object.q", true);
        // A successful end of collection must not wake a run that is over: the journal stays as it
        // was and Finished is not emitted a second time.
        scripted.collector->End(ExecutionStatus::Success);
        Drain();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        EXPECT_EQ(finished->size(), 1);
    }
}

TEST_F(SequenceExecutorTest, AnIncorrectPackageOfAnOperationThatRanRollsBack)
{
    scripted.Add("1", true);
    scripted.Add("2", true);
    Make().Run();
    // Verifies operation 1, which then runs and ends; the run goes on to wait at 2, for which no
    // report is ever sent.
    scripted.collector->Report("1", "object.1", true);
    Drain();
    EXPECT_EQ(scripted.journal, Journal("e1"));
    // A second report for the same object takes back the first. Operation 1 has already run on
    // that package, so it is rolled back although its execution succeeded.
    scripted.collector->Report("1", "object.1", false);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
}

TEST_F(SequenceExecutorTest, AReportForAnotherObjectRollsBackWithoutTheIntegrityText)
{
    scripted.Add("1");
    scripted.Add("2", true);
    Make().Run();
    // Marks the place in the log, so that LevelSince looks just at lines written after it.
    const qsizetype mark = Mark();
    // An unknown operation is only a warning.
    scripted.collector->Report("99", "object.99", true);
    Drain();
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("No such operation id '99'"));
    EXPECT_EQ(scripted.journal, Journal("e1"));
    EXPECT_TRUE(finished->isEmpty());

    // The id is known and the package is reported as correct, but the object is not the one
    // assigned to operation 2. That mismatch is enough to roll back, with its own error in the
    // log.
    scripted.collector->Report("2", "object.other", true);
    AwaitEnd();
    EXPECT_TRUE(
        LevelSince(mark, "ERROR")
            .contains(
                "Object id 'object.2' is assigned to '2', but 'object.other' is received from package collector."));
    EXPECT_EQ(scripted.journal, Journal("e1 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
    // The package itself was not found damaged, so the user must not be shown the integrity
    // message.
    EXPECT_FALSE(IntegrityErrorShown());
}

// Collection that ends while an operation still waits for its package
// rolls back, whether the collector said Success or Fail, and whether the
// run was waiting then or reached the operation later.
TEST_F(SequenceExecutorTest, CollectionThatEndsEarlyNeverLeavesTheRunWaiting)
{
    // Two statuses times two moments make four runs, all with the same journal and end status.
    for (const ExecutionStatus status : {ExecutionStatus::Success, ExecutionStatus::Fail}) {
        for (const bool whileRunning : {false, true}) {
            SCOPED_TRACE(
                QString("%1, %2").arg(int(status)).arg(whileRunning ? "while 1 runs" : "while 2 waits").toStdString());
            scripted = ScriptedSequence{};
            ScriptedOperation& first = scripted.Add("1");
            // Held keeps the run inside operation 1 when collection ends; AtOnce means that the
            // run has already reached 2 and is waiting there.
            first.execute.end = whileRunning ? End::Held : End::AtOnce;
            scripted.Add("2", true);
            Make().Run();
            scripted.collector->End(status);
            Drain();
            if (whileRunning) {
                // While operation 1 executes, the end of collection is just noted. The run acts on
                // it after 1 has ended, when 2 can no longer get its package.
                EXPECT_TRUE(finished->isEmpty());
                first.End(Status::Success);
            }
            AwaitEnd();
            EXPECT_EQ(scripted.journal, Journal("e1 r1"));
            EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
        }
    }
    // Waiting at the first operation: nothing to roll back.
    scripted = ScriptedSequence{};
    scripted.Add("1", true);
    Make().Run();
    scripted.collector->End(ExecutionStatus::Success);
    AwaitEnd();
    EXPECT_TRUE(scripted.journal.isEmpty());
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
}

TEST_F(SequenceExecutorTest, AStopLetsTheRunningOperationEndThenRollsItBackWithThoseBefore)
{
    // One row for each way the stopped operation may end, and one where the rollback itself goes
    // wrong.
    struct Case {
        const char* name;
        Status runningEnds;
        Status rollbackOfFirst;
        QString journal;
        ExecutionStatus status;
    };
    // A running operation that fails after the stop is not rolled back, and the status is still
    // Cancel, not Rollback. A failed rollback outranks the stop: the last row ends as Fail.
    for (const Case& c : {
             Case{"it succeeds", Status::Success, Status::Success, "e1 e2 r2 r1", ExecutionStatus::Cancel},
             Case{"it fails", Status::Fail, Status::Success, "e1 e2 r1", ExecutionStatus::Cancel},
             Case{"a rollback fails", Status::Success, Status::Fail, "e1 e2 r2 r1", ExecutionStatus::Fail},
         }) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        scripted.Add("1").rollback.status = c.rollbackOfFirst;
        ScriptedOperation& running = scripted.Add("2");
        running.execute.end = End::Held;
        scripted.Add("3");
        Make().Run();
        executor->Stop();
        // A second stop changes nothing.
        executor->Stop();
        Drain();
        EXPECT_EQ(scripted.journal, Journal("e1 e2"));
        EXPECT_TRUE(finished->isEmpty());
        // The collector is told to stop even though no operation here has a package. The number of
        // calls is left open because Stop was called twice.
        EXPECT_GE(scripted.collector->stops, 1);
        running.End(c.runningEnds);
        AwaitEnd();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{c.status});
    }
}

// A stop that comes while the last operation that changes anything runs,
// in a run whose rollback undoes nothing (a removal), spares nothing: the
// run goes on to its closing operation and ends as an uninterrupted one.
// Anything before that, or anything a rollback undoes, still stops it.
TEST_F(SequenceExecutorTest, AStopAfterTheLastChangeOfARunThatUndoesNothingEndsItUninterrupted)
{
    // Operations 1 to 3 make the changes and 4 closes the run, so 3 is the last that changes
    // anything.
    struct Case {
        const char* name;
        int stoppedIn;          // the operation running when the stop comes
        int undoes;             // this operation's rollback undoes something; 0: none does
        QString journal;
        ExecutionStatus status;
    };
    // With nothing to undo, a stop during 3 comes too late to spare anything and 4 still runs.
    // During 2 it spares 3, so the run is cancelled and both rollbacks are called although they
    // undo nothing. In the fourth row operation 2 can be undone, which makes the stop during 3
    // count again.
    for (const Case& c : {
             Case{"in the last removal", 3, 0, "e1 e2 e3 e4", ExecutionStatus::Success},
             Case{"in the closing operation", 4, 0, "e1 e2 e3 e4", ExecutionStatus::Success},
             Case{"in an earlier removal", 2, 0, "e1 e2 r2 r1", ExecutionStatus::Cancel},
             Case{"in the last install", 3, 2, "e1 e2 e3 r3 r2 r1", ExecutionStatus::Cancel},
             Case{"in the closing operation of an install", 4, 1, "e1 e2 e3 e4 r4 r3 r2 r1", ExecutionStatus::Cancel},
         }) {
        SCOPED_TRACE(c.name);
        scripted = ScriptedSequence{};
        executor.reset();
        ScriptedOperation* held = nullptr;
        for (int i = 1; i <= 4; ++i) {
            ScriptedOperation& operation = scripted.Add(QString::number(i));
            // Where undoes is 0 no number matches, and none of the four undoes anything.
            operation.undoes = i == c.undoes;
            operation.closes = i == 4;
            if (i == c.stoppedIn) {
                operation.execute.end = End::Held;
                // Kept for use after the loop, since which operation is held differs from case to
                // case.
                held = &operation;
            }
        }
        Make().Run();
        Drain();
        executor->Stop();
        Drain();
        // Shows that the stop alone does not end the run; the held operation has to end first.
        ASSERT_TRUE(finished->isEmpty());
        held->End(Status::Success);
        AwaitEnd();
        EXPECT_EQ(scripted.journal, Journal(c.journal));
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{c.status});
    }
}

// A receiver of the announcement that stops the run (directly, in the
// executor's thread) does not make the executor pass the operation by: it
// runs and is rolled back with the one before.
TEST_F(SequenceExecutorTest, AStopFromTheAnnouncementOfAnOperationStillWaitsForIt)
{
    scripted.Add("1");
    scripted.Add("2");
    scripted.Add("3");
    Make();
    // Connected between Make and the run, so that the first announcements are not missed. Sender
    // and receiver live in the same thread, so the call is direct: Stop runs inside the emission,
    // before operation 2 has executed.
    QObject::connect(executor.get(), &ISequenceExecutor::OperationStarted, executor.get(),
                     [this](const std::shared_ptr<IInstallProgressInfo>& progress, bool) {
                         // The text matches the announcement of the execution of 2 and not those
                         // of the rollback, so Stop is called once.
                         if (progress->GetMessage() == "Running 2") {
                             executor->Stop();
                         }
                     });
    RunToEnd();
    // Operation 2 appears with its execution and its rollback, while 3 never starts.
    EXPECT_EQ(scripted.journal, Journal("e1 e2 r2 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

TEST_F(SequenceExecutorTest, AStopWhileWaitingAtTheFirstOperationEndsAsRollback)
{
    scripted.Add("1", true);
    Make().Run();
    // No operation is running and the test sends no report afterwards, so the stop itself must
    // bring the run to its end.
    executor->Stop();
    AwaitEnd();
    EXPECT_TRUE(scripted.journal.isEmpty());
    // The status is Rollback here, in contrast to the Cancel of a run that is stopped while an
    // operation executes.
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Rollback});
}

// Stop and Resume from another thread change the flag there and reach the
// collector in the executor's thread.
TEST_F(SequenceExecutorTest, StopAndResumeFromAnotherThreadReachTheCollectorInTheExecutorsThread)
{
    scripted.Add("1");
    ScriptedOperation& running = scripted.Add("2");
    running.execute.end = End::Held;
    Make().Run();
    // A QPointer becomes null if the collector is deleted, where a plain pointer would dangle.
    QPointer<ScriptedCollector> collector = scripted.collector;

    // join() returns once Resume has returned in the other thread. This thread has handled no
    // events in the meantime, so a call queued for it cannot have been delivered yet.
    std::thread([this] { executor->Resume(); }).join();
    // Queued before the other thread ended.
    EXPECT_EQ(collector->resumes, 0);
    // Delivers the queued call, here in the executor's thread, which the next two checks confirm.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(collector->resumes, 1);
    EXPECT_EQ(collector->resumeThread, QThread::currentThread());

    // The collector's own Finished shows that the stop has reached it. The spy is made before the
    // stop, and no events are handled between join() and wait(), so the signal cannot slip by
    // unseen.
    QSignalSpy collectorEnded(collector.data(), &InstallClient::IUnifiedPackageCollector::Finished);
    std::thread([this] { executor->Stop(); }).join();
    ASSERT_TRUE(collectorEnded.wait(10000));
    EXPECT_EQ(collector->stopThread, QThread::currentThread());
    // The collector has ended, but operation 2 is still held, so the run has not.
    EXPECT_TRUE(finished->isEmpty());

    running.End(Status::Success);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 e2 r2 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

TEST_F(SequenceExecutorTest, RequestsBeforeRunAreIgnored)
{
    scripted.Add("1");
    scripted.Add("2");
    // Made but not run: the executor exists, and the four requests reach it before Run().
    Make();
    const qsizetype mark = Mark();
    executor->Stop();
    executor->StopCurrentOperation();
    executor->Resume();
    executor->ResumeCurrentOperation();
    const QStringList warnings = LevelSince(mark, "WARNING");
    // Every request has to log a warning under its own name.
    for (const char* request : {"Stop", "StopCurrentOperation", "Resume", "ResumeCurrentOperation"}) {
        EXPECT_TRUE(warnings.contains(
            QString("<StandardSequenceExecutor>: %1 is ignored, because the sequence is not running.").arg(request)))
            << request;
    }
    // Uses the same executor. The early Stop has left nothing behind: both operations run and the
    // status is Success, not Cancel.
    RunToEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 e2"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Success});
}

// The download-only road: Stop, then cancel of the running transfer, which
// then counts as rolled back; or a resume that runs it again.
TEST_F(SequenceExecutorTest, TheCurrentOperationCanBeCancelledOrRunAgain)
{
    scripted.Add("1");
    ScriptedOperation& transfer = scripted.Add("2");
    transfer.execute.end = End::Held;
    // The transfer is held and the test never ends it, so the run can finish just because the
    // cancelled operation reports its end itself.
    transfer.cancelReports = true;
    Make().Run();
    executor->Stop();
    executor->StopCurrentOperation();
    AwaitEnd();
    // "c2" takes the place of "r2": the cancelled transfer is not rolled back as well, while
    // operation 1, which had completed, is.
    EXPECT_EQ(scripted.journal, Journal("e1 e2 c2 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});

    scripted = ScriptedSequence{};
    ScriptedOperation& again = scripted.Add("1");
    again.execute.end = End::Held;
    scripted.Add("2");
    Make().Run();
    executor->Resume();
    // Executes the held operation a second time, hence "e1 e1"; the run does not move on to 2.
    executor->ResumeCurrentOperation();
    Drain();
    EXPECT_EQ(scripted.journal, Journal("e1 e1"));
    // One end is enough for both executions, and operation 2 follows once.
    again.End(Status::Success);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 e1 e2"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Success});

    // Not once the rollback has begun.
    scripted = ScriptedSequence{};
    scripted.Add("1");
    ScriptedOperation& late = scripted.Add("2");
    late.execute.end = End::Held;
    Make().Run();
    executor->Stop();
    // Operation 2 is still executing, but the stop has already settled that the run goes back. The
    // request must not execute it again, so the journal below has a single "e2".
    executor->ResumeCurrentOperation();
    late.End(Status::Success);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1 e2 r2 r1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

TEST_F(SequenceExecutorTest, ARunThatHasEndedIsNotRunAgain)
{
    // Nothing to run: no collector at all.
    Make();
    const qsizetype mark = Mark();
    RunToEnd();
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Success});
    // An empty sequence ends with Success without a collector ever being made.
    EXPECT_EQ(scripted.collectorsMade, 0);
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<StandardSequenceExecutor>: Sequence will not be executed, because it's already "
                              "completed."));

    // After a success the same warning and Success; after a rollback its
    // status again, without running anything.
    for (const Status second : {Status::Success, Status::Fail}) {
        scripted = ScriptedSequence{};
        scripted.Add("1");
        scripted.Add("2").execute.status = second;
        Make();
        RunToEnd();
        const QStringList journal = scripted.journal;
        const ExecutionStatus first = Ends().first();
        // Drops the report of the first run, so that Ends() below holds what the second Run emits:
        // one more Finished.
        finished->clear();
        executor->Run();
        Drain();
        EXPECT_EQ(scripted.journal, journal);
        EXPECT_EQ(Ends(), QList<ExecutionStatus>{first});
    }

    // A second Run during the run is ignored.
    scripted = ScriptedSequence{};
    ScriptedOperation& held = scripted.Add("1");
    held.execute.end = End::Held;
    Make().Run();
    // Operation 1 is held, so this call comes in the middle of the run. It must not make a second
    // collector, execute 1 again or add another Finished.
    executor->Run();
    EXPECT_EQ(scripted.collectorsMade, 1);
    held.End(Status::Success);
    AwaitEnd();
    EXPECT_EQ(scripted.journal, Journal("e1"));
    EXPECT_EQ(Ends(), QList<ExecutionStatus>{ExecutionStatus::Success});
}

TEST_F(SequenceExecutorTest, WhatTheCollectorAndTheOperationsReportIsPassedOn)
{
    ScriptedOperation& first = scripted.Add("1");
    first.execute.end = End::Held;
    scripted.Add("2", true);
    // Called before the spies below are set up, because they need an existing executor to attach
    // to.
    Make();
    QSignalSpy ready(executor.get(), &ISequenceExecutor::SequenceReadyRun);
    QSignalSpy connection(executor.get(), &ISequenceExecutor::ConnectionError);
    QSignalSpy download(executor.get(), &ISequenceExecutor::DownloadProgress);
    QSignalSpy integrity(executor.get(), &ISequenceExecutor::FileIntegrityCheckProgress);
    QSignalSpy payload(executor.get(), &ISequenceExecutor::PayloadDownloadFailed);
    QSignalSpy retry(executor.get(), &ISequenceExecutor::DownloadRetryScheduled);
    executor->Run();
    // Emitted inside Run(), while operation 1 is still held. It names the objects of both
    // operations, whereas the collector is given just operation 2, the one with a package.
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.at(0).at(0).value<QList<QString>>(), QList<QString>({"object.1", "object.2"}));
    ASSERT_EQ(scripted.collector->started.size(), 1);
    EXPECT_EQ(scripted.collector->started.at(0).id, "2");

    // One connection error comes from the running operation and one from the collector; both reach
    // the same signal, which makes the two counted below.
    first.SignalConnectionError();
    emit scripted.collector->ConnectionError();
    // The collector's signals are emitted directly by the test, and the counts are checked without
    // handling events: they must be passed on at once and with their values unchanged.
    emit scripted.collector->DownloadProgress(5, 10, 2);
    emit scripted.collector->FileIntegrityCheckProgress("/cache/2/a", 40);
    emit scripted.collector->PayloadDownloadFailed("http://127.0.0.1/a");
    emit scripted.collector->DownloadRetryScheduled("http://127.0.0.1/a", 3, 3, 500);
    EXPECT_EQ(connection.size(), 2);
    ASSERT_EQ(download.size(), 1);
    EXPECT_EQ(download.at(0), QList<QVariant>({quint64(5), quint64(10), quint64(2)}));
    ASSERT_EQ(integrity.size(), 1);
    EXPECT_EQ(integrity.at(0), QList<QVariant>({QString("/cache/2/a"), 40}));
    ASSERT_EQ(payload.size(), 1);
    ASSERT_EQ(retry.size(), 1);
    EXPECT_EQ(retry.at(0), QList<QVariant>({QString("http://127.0.0.1/a"), 3, 3, 500}));

    // Once the operation has ended its connection errors are its own.
    scripted.collector->Report("2", "object.2", true);
    first.End(Status::Success);
    AwaitEnd();
    // The operation can still emit the signal, but its run is over: the count must stay at 2.
    first.SignalConnectionError();
    EXPECT_EQ(connection.size(), 2);

    // QMetaType::fromName finds a type just under a name it is registered with, so these exact
    // spellings, without a namespace on the enums, are part of what is tested.
    for (const char* name : {"ExecutionStatus", "OperationCompletionStatus", "std::shared_ptr<IInstallProgressInfo>"}) {
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    }
}

// Chains of operations that end inside their calls run in a loop, not by
// recursion: 10,000 of them forward and back fit the stack of a secondary
// thread.
TEST_F(SequenceExecutorTest, LongChainsOfImmediateEndsFitASmallStack)
{
    constexpr int count = 10000;
    Core::Log::CloseLogFile(false);
    for (const bool lastFails : {false, true}) {
        SCOPED_TRACE(lastFails ? "rolled back" : "run");
        QList<ExecutionStatus> ends;
        qsizetype journalSize = 0;
        // The script and the executor are created inside the lambda, so they belong to the
        // secondary thread. Statuses and journal size are written to variables outside and
        // compared after the call has returned.
        OnSmallStack([&] {
            ScriptedSequence chain;
            for (int i = 1; i <= count; ++i) {
                // Read as (lastFails and i is the last) ? Fail : Success, so in the second round
                // the very last operation fails and all the others have to be walked back.
                chain.Add(QString::number(i)).execute.status = lastFails && i == count ? Status::Fail : Status::Success;
            }
            StandardSequenceExecutor running(chain.Take(), nullptr, chain.CollectorFactory());
            // Connected without a receiver object, so the lambda is called directly in the
            // emitting thread and needs no event loop there.
            QObject::connect(&running, &ISequenceExecutor::Finished,
                             [&](ExecutionStatus status) { ends.append(status); });
            running.Run();
            // Read right after Run(): every operation ends inside its call, so the whole chain is
            // done by then.
            journalSize = chain.journal.size();
            if (lastFails) {
                EXPECT_EQ(chain.journal.last(), "rollback 1");
            }
        });
        EXPECT_EQ(ends, QList<ExecutionStatus>{lastFails ? ExecutionStatus::Rollback : ExecutionStatus::Success});
        // A full run gives 10,000 entries. With the last one failing there are 10,000 executions
        // and 9,999 rollbacks, 2 * 10000 - 1 = 19,999, because the failed one is not rolled back.
        EXPECT_EQ(journalSize, lastFails ? 2 * count - 1 : count);
    }
}

TEST(StandardSequenceExecutorFactoryTest, TakesOnlySequencesOfTheCreator)
{
    // Implements the interface but is not an OperationsSequence, so the factory must refuse it
    // with an exception instead of building an executor for it.
    struct Foreign final : InstallClient::InstallerState::IOperationsSequence {};
    InstallClient::StandardSequenceExecutorFactory factory;
    EXPECT_THROW(factory.Create(std::make_unique<Foreign>(), nullptr), Core::InvalidOperationException);
    std::unique_ptr<ISequenceExecutor> made(
        factory.Create(std::make_unique<InstallClient::OperationsSequence>(), nullptr));
    QSignalSpy finished(made.get(), &ISequenceExecutor::Finished);
    // The sequence is empty, so Finished is emitted inside Run() and can be checked without
    // waiting or handling events.
    made->Run();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<ExecutionStatus>(), ExecutionStatus::Success);
}

} // namespace
