#include "core/sequence/execution_sequence.h"

#include "core/core_exception.h"
#include "core/log/log.h"

namespace ZolvaInstaller::Core::Sequence {

namespace {

const char* const failedText = "Sequence execution failed.";

} // namespace

ExecutionSequence::~ExecutionSequence()
{
    // The last added step goes first.
    while (!steps.empty()) {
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
        RollBackFrom(rollbackStart);
        throw CoreException(failedText);
    }
    if (failed) {
        throw CoreException(failedText);
    }
}

void ExecutionSequence::RollBackFrom(size_t failedStep)
{
    Log::LogInfo("Steps execution failed. Begin rollback sequence.");
    for (size_t index = failedStep + 1; index-- > 0;) {
        try {
            Log::LogInfo(QString("Rolling back step %1: %2.").arg(QString::number(index), steps[index]->GetName()));
            steps[index]->Rollback();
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
