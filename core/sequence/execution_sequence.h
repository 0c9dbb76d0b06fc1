#pragma once

#include "core/sequence/i_execution_sequence.h"

#include <memory>
#include <vector>

namespace ZolvaInstaller::Core::Sequence {

// Runs its steps in the order they were added, writing a trace of the run to
// the main log. Each step decides what its failure means: a rollback of the
// steps run so far (in reverse order, the failed step first), a failure
// reported at the end while the remaining steps still run, or nothing.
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
    void RollBackFrom(size_t failedStep);

    std::vector<std::unique_ptr<ISequenceStep>> steps;
};

} // namespace ZolvaInstaller::Core::Sequence
