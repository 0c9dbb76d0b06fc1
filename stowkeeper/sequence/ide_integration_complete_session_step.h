#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Runs the Eclipse work the session's runs deferred. Fails with
// Core::IDEIntegrationErrorException without a session or when that work
// fails; the sequence then rolls nothing back, goes on and fails at its end.
class IDEIntegrationCompleteSessionStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;

    void Execute() override;
    void Rollback() override;
    bool IsRollbackOnFailure() const override { return false; }
    bool IsFailOnIgnoredRollback() const override { return true; }
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
