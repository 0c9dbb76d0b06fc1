#include "core/core_exception.h"
#include "core/sequence/execution_sequence.h"
#include "core/sequence/sequence_failed_exception.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <stdexcept>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::Sequence;
using namespace ZolvaInstaller::Testing;

namespace {

enum class Failure { None, Core, Other };

// A step that records its calls in a shared journal.
class RecordingStep : public ISequenceStep {
public:
    struct Setup {
        QString name;
        Failure executeFails = Failure::None;
        bool rollbackOnFailure = false;
        bool failOnIgnoredRollback = false;
        bool rollbackThrows = false;
        // Core: the rollback throws an exception of the family.
        Failure rollbackFailure = Failure::None;
    };

    RecordingStep(Setup setup, QStringList& journal) : setup(std::move(setup)), journal(journal) {}
    ~RecordingStep() override { journal.append("destroy " + setup.name); }

    void Execute() override
    {
        journal.append("execute " + setup.name);
        if (setup.executeFails == Failure::Core) {
            throw LogicErrorException(setup.name + " broke");
        }
        if (setup.executeFails == Failure::Other) {
            throw std::runtime_error("outside the family");
        }
    }
    void Rollback() override
    {
        journal.append("rollback " + setup.name);
        if (setup.rollbackThrows) {
            throw std::runtime_error("rollback broke");
        }
        if (setup.rollbackFailure == Failure::Core) {
            throw LogicErrorException(setup.name + " cannot be undone");
        }
    }
    QString GetName() const override { return setup.name; }
    bool IsRollbackOnFailure() const override { return setup.rollbackOnFailure; }
    bool IsFailOnIgnoredRollback() const override { return setup.failOnIgnoredRollback; }

private:
    Setup setup;
    QStringList& journal;
};

class ExecutionSequenceTest : public MainLogTest {
protected:
    void Add(RecordingStep::Setup setup)
    {
        sequence.AddStep(std::make_unique<RecordingStep>(std::move(setup), journal));
    }

    // The reason of the CoreException that Execute() throws, or empty.
    QString Run()
    {
        try {
            sequence.Execute();
        } catch (const CoreException& e) {
            return e.GetReason();
        }
        return QString();
    }
    QStringList journal;
    ExecutionSequence sequence;
};

TEST_F(ExecutionSequenceTest, EmptySequenceSucceeds)
{
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(Logged(), QStringList({"Begin execution sequence", "End execution sequence"}));
}

TEST_F(ExecutionSequenceTest, StepsRunInOrderAndTheLogTracesThem)
{
    Add({"first"});
    Add({"second"});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(journal, QStringList({"execute first", "execute second"}));
    EXPECT_EQ(Logged(), QStringList({"Begin execution sequence", "Executing step 0: first",
                                     "Succesfully finished execution of step 0: first", "Executing step 1: second",
                                     "Succesfully finished execution of step 1: second", "End execution sequence"}));

    journal.clear();
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(journal, QStringList({"execute first", "execute second"})) << "a second run starts from the first";
}

TEST_F(ExecutionSequenceTest, FailureAskingForRollbackUndoesTheStepsRunInReverse)
{
    Add({"prepare"});
    Add({"copy", Failure::Core, true});
    Add({"register"});
    EXPECT_EQ(Run(), "Sequence execution failed.");
    EXPECT_EQ(journal, QStringList({"execute prepare", "execute copy", "rollback copy", "rollback prepare"}));
    EXPECT_EQ(Logged(), QStringList({"Begin execution sequence", "Executing step 0: prepare",
                                     "Succesfully finished execution of step 0: prepare", "Executing step 1: copy",
                                     "Execution of step 1 failed with error: copy broke", "Rollback is required.",
                                     "End execution sequence", "Steps execution failed. Begin rollback sequence.",
                                     "Rolling back step 1: copy.", "Rolling back step 0: prepare.",
                                     "End of rollback sequence."}));
    EXPECT_TRUE(LogLines(logPath)[4].contains(" : ERROR : "));
}

TEST_F(ExecutionSequenceTest, IgnoredFailureFailsAtTheEndOnlyWhenTheStepSaysSo)
{
    Add({"optional", Failure::Core, false, true});
    Add({"next"});
    EXPECT_EQ(Run(), "Sequence execution failed.");
    EXPECT_EQ(journal, QStringList({"execute optional", "execute next"}));
    const QStringList logged = Logged();
    EXPECT_TRUE(logged.contains("Rollback is not required, but the whole sequence will be reported as failed. "
                                "Continue steps execution."));
    EXPECT_EQ(logged.last(), "End execution sequence");
}

TEST_F(ExecutionSequenceTest, FailureWithBothFlagsOffIsForgotten)
{
    Add({"cosmetic", Failure::Core});
    Add({"next"});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(journal, QStringList({"execute cosmetic", "execute next"}));
    EXPECT_TRUE(Logged().contains("Rollback is not required. Continue steps execution."));
}

TEST_F(ExecutionSequenceTest, RollbackReachesStepsWhoseFailureWasIgnoredAndSurvivesAThrowingRollback)
{
    Add({"ignored", Failure::Core});
    Add({"throwsOnRollback", Failure::None, false, false, true});
    Add({"fatal", Failure::Core, true});
    EXPECT_EQ(Run(), "Sequence execution failed.");
    EXPECT_EQ(journal, QStringList({"execute ignored", "execute throwsOnRollback", "execute fatal", "rollback fatal",
                                    "rollback throwsOnRollback", "rollback ignored"}));
    EXPECT_TRUE(Logged().contains(
        "Unknown exception occurred during rolling back of step 1. Continue to the next rollback step."));
}

TEST_F(ExecutionSequenceTest, ExceptionOutsideTheFamilyLeavesAtOnceWithoutRollback)
{
    Add({"first"});
    Add({"foreign", Failure::Other, true});
    Add({"never"});
    EXPECT_THROW(sequence.Execute(), std::runtime_error);
    EXPECT_EQ(journal, QStringList({"execute first", "execute foreign"}));
    EXPECT_EQ(Logged().last(), "Executing step 1: foreign");
}

TEST(ExecutionSequence, DestroysItsStepsLastAddedFirst)
{
    QStringList journal;
    {
        ExecutionSequence sequence;
        sequence.AddStep(std::make_unique<RecordingStep>(RecordingStep::Setup{"a"}, journal));
        sequence.AddStep(std::make_unique<RecordingStep>(RecordingStep::Setup{"b"}, journal));
    }
    EXPECT_EQ(journal, QStringList({"destroy b", "destroy a"}));
}

} // namespace

// The failure names the first step that failed and keeps that step's own
// exception, class included, also when later steps fail too.
TEST_F(ExecutionSequenceTest, FailureCarriesTheFirstFailedStepAndItsException)
{
    for (const bool rollbackOnFailure : {false, true}) {
        QStringList calls;
        ExecutionSequence steps;
        steps.AddStep(std::make_unique<RecordingStep>(RecordingStep::Setup{"fine"}, calls));
        steps.AddStep(std::make_unique<RecordingStep>(
            RecordingStep::Setup{"first", Failure::Core, rollbackOnFailure, true}, calls));
        steps.AddStep(
            std::make_unique<RecordingStep>(RecordingStep::Setup{"second", Failure::Core, false, true}, calls));
        try {
            steps.Execute();
            ADD_FAILURE() << "the sequence succeeded";
        } catch (const SequenceFailedException& e) {
            EXPECT_EQ(e.GetReason(), "Sequence execution failed.");
            EXPECT_EQ(e.GetStepName(), "first");
            EXPECT_EQ(e.GetStepFailure().GetReason(), "first broke");
            EXPECT_NE(dynamic_cast<const LogicErrorException*>(&e.GetStepFailure()), nullptr);
        }
    }
}

// A rollback that fails is logged with its reason and travels with the
// failure, so that the run can say what may be left as it is; the steps
// below it are still rolled back.
TEST_F(ExecutionSequenceTest, ARollbackThatFailsTravelsWithTheFailure)
{
    Add({"prepare"});
    Add({"extract", Failure::None, false, false, false, Failure::Core});
    Add({"act", Failure::Core, true});
    try {
        sequence.Execute();
        ADD_FAILURE() << "the sequence succeeded";
    } catch (const SequenceFailedException& e) {
        EXPECT_EQ(e.GetStepName(), "act");
        ASSERT_EQ(e.GetRollbackFailures().size(), 1);
        EXPECT_EQ(e.GetRollbackFailures().first().stepName, "extract");
        EXPECT_EQ(e.GetRollbackFailures().first().reason, "extract cannot be undone");
    }
    EXPECT_EQ(journal, QStringList({"execute prepare", "execute extract", "execute act", "rollback act",
                                    "rollback extract", "rollback prepare"}));
    EXPECT_TRUE(Logged().contains(
        "Rolling back step 1 failed: extract cannot be undone"));
}
