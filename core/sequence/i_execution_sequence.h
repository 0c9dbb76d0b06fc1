#pragma once

#include "core/sequence/i_sequence_step.h"

#include <memory>

namespace ZolvaInstaller::Core::Sequence {

// Runs steps in order and rolls back the ones already run when a step's
// failure asks for it.
class IExecutionSequence {
public:
    // Returns normally when the sequence succeeded; throws
    // SequenceFailedException ("Sequence execution failed.", with the first
    // failed step and its exception) otherwise.
    virtual void Execute() = 0;
    // Appends a step; the sequence owns it.
    virtual void AddStep(std::unique_ptr<ISequenceStep>&& step) = 0;
    virtual ~IExecutionSequence() = default;
};

} // namespace ZolvaInstaller::Core::Sequence
