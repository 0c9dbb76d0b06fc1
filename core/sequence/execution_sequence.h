#pragma once

#include "core/sequence/i_execution_sequence.h"

#include <memory>
#include <vector>

namespace ZolvaInstaller::Core::Sequence {

class SequenceFailedException;

// Runs its steps in the order they were added, writing a trace of the run to
// the main log. Each step decides what its failure means: a rollback of the
// steps run so far (in reverse order, the failed step first), a failure
// reported at the end while the remaining steps still run, or nothing. A
// rollback that fails in turn is added to the failure thrown.
// Exceptions outside the CoreException family are not caught.
class ExecutionSequence : public IExecutionSequence {
public:
    ExecutionSequence() = default;
    ~ExecutionSequence() override;
    ExecutionSequence(const ExecutionSequence&) = delete;
    ExecutionSequence& operator=(const ExecutionSequence&) = delete;

    void Execute() override;
    void AddStep(std::unique_ptr<ISequenceStep>&& step) override;

private:
    // Rolls back from the failed step down; the steps whose rollback fails
    // are added to `failure`.
    void RollBackFrom(size_t failedStep, SequenceFailedException& failure);

    std::vector<std::unique_ptr<ISequenceStep>> steps;
};

} // namespace ZolvaInstaller::Core::Sequence
