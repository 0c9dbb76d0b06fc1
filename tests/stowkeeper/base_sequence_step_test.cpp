// The defaults every back-end step inherits.
#include "stowkeeper/sequence/base_sequence_step.h"

#include "core/core_exception.h"
#include "core/sequence/execution_sequence.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace ZolvaInstaller;
using Stowkeeper::Sequence::BaseSequenceStep;

namespace {

// A step that records what the sequence asked of it.
class RecordingStep : public BaseSequenceStep {
public:
    RecordingStep(const QString& name, bool fails, QStringList& journal)
        : BaseSequenceStep(nullptr, name), fails(fails), journal(journal)
    {
    }

    // The entry is written before the throw, so a failing step also appears in the journal as run.
    void Execute() override
    {
        journal.append("run " + GetName());
        if (fails) {
            throw Core::CoreException("broken " + GetName());
        }
    }
    void Rollback() override { journal.append("undo " + GetName()); }

private:
    bool fails;
    // A reference to the test's own list, shared by its steps, so that one list shows the order
    // across them. The list must outlive the steps, which is why the test declares it before the
    // sequence.
    QStringList& journal;
};

TEST(BaseSequenceStepTest, AFailingStepRollsBackItselfAndTheStepsBeforeItInReverseOrder)
{
    QStringList journal;
    Core::Sequence::ExecutionSequence sequence;
    sequence.AddStep(std::make_unique<RecordingStep>("first", false, journal));
    sequence.AddStep(std::make_unique<RecordingStep>("second", false, journal));
    sequence.AddStep(std::make_unique<RecordingStep>("third", true, journal));
    // Stands after the failing step, so neither "run never" nor "undo never" may appear in the
    // journal.
    sequence.AddStep(std::make_unique<RecordingStep>("never", false, journal));

    try {
        sequence.Execute();
        FAIL() << "the sequence succeeded";
    } catch (const Core::CoreException& e) {
        // The sequence reports its own reason, not the "broken third" that the step threw.
        EXPECT_EQ(e.GetReason(), "Sequence execution failed.");
    }
    // "undo third" comes first: the failing step is rolled back too, as it may have done part of
    // its work.
    EXPECT_EQ(journal, (QStringList{"run first", "run second", "run third", "undo third", "undo second", "undo first"}));
}

} // namespace
