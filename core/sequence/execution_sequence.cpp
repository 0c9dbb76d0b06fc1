/*
 * Runs the owned steps by index and turns their failures into one exception thrown after the loop.
 * The first failure caught is kept for it; later ones are only logged. A failed step that asks for
 * rollback stops the loop, and the steps from it back to the first are undone before the throw.
 * Without a rollback, the kept failure is thrown only if some failed step wants the sequence
 * reported as failed.
 */
#include "core/sequence/execution_sequence.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/sequence/sequence_failed_exception.h"

#include <optional>

namespace ZolvaInstaller::Core::Sequence {

ExecutionSequence::~ExecutionSequence()
{
    // The last added step goes first.
    while (!steps.empty()) {
        // A vector does not promise the order in which it destroys its elements, so they are
        // removed one by one.
        steps.pop_back();
    }
}

void ExecutionSequence::AddStep(std::unique_ptr<ISequenceStep>&& step)
{
    steps.push_back(std::move(step));
}

void ExecutionSequence::Execute()
{
    Log::LogInfo("Begin execution sequence");
    bool failed = false;
    bool rollback = false;
    size_t rollbackStart = 0;
    std::optional<SequenceFailedException> firstFailure;
    for (size_t index = 0; index < steps.size(); ++index) {
        ISequenceStep& step = *steps[index];
        try {
            Log::LogInfo(QString("Executing step %1: %2").arg(QString::number(index), step.GetName()));
            step.Execute();
            Log::LogInfo(
                QString("Succesfully finished execution of step %1: %2").arg(QString::number(index), step.GetName()));
            continue;
        } catch (const CoreException& e) {
            Log::LogError(
                QString("Execution of step %1 failed with error: %2").arg(QString::number(index), e.GetReason()));
            // Kept even when the failure is ignored: if step 0 fails without consequence and step
            // 2 then asks for rollback, the exception names step 0.
            if (!firstFailure) {
                firstFailure.emplace(step.GetName(), e);
            }
        }
        if (step.IsRollbackOnFailure()) {
            Log::LogInfo("Rollback is required.");
            rollback = true;
            rollbackStart = index;
            break;
        }
        if (step.IsFailOnIgnoredRollback()) {
            Log::LogInfo("Rollback is not required, but the whole sequence will be reported as failed. Continue steps "
                         "execution.");
            failed = true;
        } else {
            Log::LogInfo("Rollback is not required. Continue steps execution.");
        }
    }
    Log::LogInfo("End execution sequence");
    if (rollback) {
        // Both flags are set only after a caught failure, so firstFailure has a value here. The
        // rollback comes before the throw because it adds its own failures to the object thrown.
        RollBackFrom(rollbackStart, *firstFailure);
        throw *firstFailure;
    }
    if (failed) {
        throw *firstFailure;
    }
}

void ExecutionSequence::RollBackFrom(size_t failedStep, SequenceFailedException& failure)
{
    Log::LogInfo("Steps execution failed. Begin rollback sequence.");
    // The index is tested before it is lowered: a failed step 2 gives 2, 1, 0, and the unsigned
    // value never wraps inside the loop.
    for (size_t index = failedStep + 1; index-- > 0;) {
        try {
            Log::LogInfo(QString("Rolling back step %1: %2.").arg(QString::number(index), steps[index]->GetName()));
            steps[index]->Rollback();
        } catch (const CoreException& e) {
            Log::LogError(QString("Rolling back step %1 failed: %2").arg(QString::number(index), e.GetReason()));
            // Only failures of the CoreException family reach the caller this way; others leave
            // just a log entry, and the rollback goes on in both cases.
            failure.AddRollbackFailure(steps[index]->GetName(), e.GetReason());
        } catch (...) {
            Log::LogError(
                QString(
                    "Unknown exception occurred during rolling back of step %1. Continue to the next rollback step.")
                    .arg(index));
        }
    }
    Log::LogInfo("End of rollback sequence.");
}

} // namespace ZolvaInstaller::Core::Sequence
